/*
 * Builds the online lobby dialog as a thin view over a Lobby object. Button, radio, list and chat
 * actions call into the lobby. Refresh reads the lobby's LobbyControls to enable controls, relabel
 * the close button, refill the player and match lists and recolour the chat. The stored nickname,
 * private room, lobby type, game server and background colour are read once in the constructor and
 * written back when the dialog finishes. Closing goes through done, which refuses any non-OK
 * result unless MayClose allows it; CloseForExit skips that check.
 */
#include "app/netwindows/lobby_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <array>

#include "app/dialogs/form_helpers.h"
#include "app/netwindows/chat_window.h"
#include "app/table/font_settings.h"
#include "app/table/table_settings.h"
#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr const char* kFontGroup = "Lobby";
// The order gives the radio ids 0 to 2, which the clamp in ReadSettings and Fields rely on.
constexpr std::array<const char*, 3> kLobbyTypes = {"Just for fun", "Competition", "Private Room"};

QColor SystemWindowColor() { return QApplication::palette().color(QPalette::Base); }
QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

void SetBase(QWidget* control, const QColor& color) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, color);
  control->setPalette(palette);
}

// The caption is translated in the LobbyWindow context, like tr() in the class. With auto-default
// off, focusing a button does not make it the one Enter presses, so Send stays the default.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QCoreApplication::translate("LobbyWindow", caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QListWidget* List(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// The chat entry and Send are enabled only in these three states.
bool InLobbyRoom(int state) { return state == kInLobby || state == kInviting || state == kAccepted; }

}  // namespace

LobbyWindow::LobbyWindow(Lobby& lobby, SettingsStore& store, const std::string& playerName, Hooks hooks,
                       QWidget* parent)
    : QDialog(parent), lobby_(lobby), store_(store), hooks_(std::move(hooks)) {
  setObjectName("fmLobbyGS");
  setWindowTitle(tr("Meldora Online Lobby"));
  auto* middle = new QHBoxLayout;
  middle->addWidget(BuildChat(), 3);
  middle->addWidget(BuildLists(), 2);
  closeButton_ = Button("C&lose", "btClose", this);
  // reject leads to done(Rejected), so the close button is subject to MayClose.
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(closeButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildAccountBox());
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  resize(680, 480);

  // This must come after every widget exists: setting the nickname fires textChanged and so
  // Refresh, which touches every button and list. The constructor then calls Refresh once more
  // after the font is applied.
  ReadSettings(playerName);
  ApplyLobbyFont();
  Refresh();
}

LobbyWindow::~LobbyWindow() = default;

QWidget* LobbyWindow::BuildAccountBox() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);

  nickname_ = new QLineEdit(box);
  nickname_->setObjectName("edNickname");
  auto* nicknameLabel = new QLabel(tr("&Nickname:"), box);
  nicknameLabel->setBuddy(nickname_);
  // Every keystroke refreshes, because the lobby's Controls depends on the typed nickname.
  connect(nickname_, &QLineEdit::textChanged, this, &LobbyWindow::Refresh);
  connect(nickname_, &QLineEdit::editingFinished, this, [this] {
    const QString ruled = QString::fromStdString(ApplyNicknameRule(nickname_->text().toStdString()));
    // setText runs only when the rule changed the text, which avoids an extra textChanged, Refresh
    // and cursor jump.
    if (ruled != nickname_->text()) nickname_->setText(ruled);
  });

  auto* types = new QGroupBox(tr("Lobby"), box);
  types->setObjectName("rgLobbyType");
  auto* typesLayout = new QHBoxLayout(types);
  lobbyTypes_ = new QButtonGroup(this);
  for (int type = 0; type < static_cast<int>(kLobbyTypes.size()); ++type) {
    auto* radio = new QRadioButton(kLobbyTypes[type], types);
    radio->setObjectName(QString("rbLobbyType%1").arg(type));
    lobbyTypes_->addButton(radio, type);
    typesLayout->addWidget(radio);
  }
  privateRoom_ = new QLineEdit(types);
  privateRoom_->setObjectName("edPrivateRoom");
  privateRoom_->setAccessibleName(tr("Private lobby name"));
  privateRoom_->setToolTip(tr("Only people who know this name can log in to the private lobby."));
  typesLayout->addWidget(privateRoom_, 1);
  connect(lobbyTypes_, &QButtonGroup::idClicked, this, [this](int type) {
    // Set before Fields(), which copies lobbyType_ into what the lobby receives.
    lobbyType_ = type;
    lobby_.ChangeLobbyType(Fields());
    Refresh();
  });

  serverLabel_ = new QLabel(box);
  serverLabel_->setObjectName("lbServer");
  serverLabel_->setTextFormat(Qt::PlainText);
  settingsButton_ = Button("Network &Settings...", "btSettings", box);
  settingsButton_->setToolTip(tr("The game server, and the proxy of your internet connection"));
  connect(settingsButton_, &QPushButton::clicked, this, [this] {
    // The hook may be unset. The stored server is taken again only after OK, and TakeStoredServer
    // changes the lobby only while offline.
    if (hooks_.editSettings && hooks_.editSettings(this)) TakeStoredServer();
  });

  loginButton_ = Button("Log&in", "btLogin", box);
  logoutButton_ = Button("Log&out", "btLogout", box);
  connect(loginButton_, &QPushButton::clicked, this, [this] { lobby_.Login(Fields()); });
  connect(logoutButton_, &QPushButton::clicked, this, [this] { lobby_.Logout(); });

  grid->addWidget(nicknameLabel, 0, 0);
  grid->addWidget(nickname_, 0, 1);
  grid->addWidget(loginButton_, 0, 2);
  grid->addWidget(logoutButton_, 0, 3);
  grid->addWidget(types, 1, 0, 1, 4);
  grid->addWidget(serverLabel_, 2, 0, 1, 3);
  grid->addWidget(settingsButton_, 2, 3);
  grid->setColumnStretch(1, 1);
  return box;
}

QWidget* LobbyWindow::BuildChat() {
  auto* box = new QWidget(this);
  lobbyChatLog_ = new QPlainTextEdit(box);
  lobbyChatLog_->setObjectName("mmLobbyChat");
  lobbyChatLog_->setAccessibleName(tr("Lobby chat"));
  lobbyChatLog_->setReadOnly(true);
  lobbyChatLog_->setUndoRedoEnabled(false);
  lobbyChatLog_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lobbyChatLog_, &QWidget::customContextMenuRequested, this, &LobbyWindow::ShowChatMenu);
  // WidgetShortcut makes Ctrl+C act only while the log has focus, and CopyChat copies the whole
  // log, not just the selection.
  auto* copy = new QShortcut(QKeySequence::Copy, lobbyChatLog_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, &LobbyWindow::CopyChat);

  lobbyChatEntry_ = new QLineEdit(box);
  lobbyChatEntry_->setObjectName("edLobbyChat");
  lobbyChatEntry_->setAccessibleName(tr("Message to send"));
  sendButton_ = new QPushButton(tr("Send"), box);
  sendButton_->setObjectName("btSend");
  // The default button and the entry's returnPressed both lead to SendChat, whose guard ignores a
  // disabled Send or an empty entry.
  sendButton_->setDefault(true);
  connect(sendButton_, &QPushButton::clicked, this, &LobbyWindow::SendChat);
  connect(lobbyChatEntry_, &QLineEdit::returnPressed, this, &LobbyWindow::SendChat);

  auto* line = new QHBoxLayout;
  line->addWidget(lobbyChatEntry_, 1);
  line->addWidget(sendButton_);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lobbyChatLog_, 1);
  layout->addLayout(line);
  return box;
}

QWidget* LobbyWindow::BuildLists() {
  auto* box = new QWidget(this);
  lobbyList_ = List("lbLobby", box);
  matchList_ = List("lbCurrentMatches", box);
  matchList_->setSelectionMode(QAbstractItemView::NoSelection);
  // Both selection changes and clicks refresh, so Invite and Cancel follow the chosen player.
  connect(lobbyList_, &QListWidget::itemSelectionChanged, this, &LobbyWindow::Refresh);
  connect(lobbyList_, &QListWidget::itemClicked, this, &LobbyWindow::Refresh);
  connect(lobbyList_, &QListWidget::itemDoubleClicked, this, [this] {
    // The invitation goes through click(), so a double-click takes the same path as the button and
    // only while it is enabled.
    if (inviteButton_->isEnabled()) inviteButton_->click();
  });

  inviteButton_ = Button("In&vite", "btInvite", box);
  cancelButton_ = Button("&Cancel", "btCancel", box);
  connect(inviteButton_, &QPushButton::clicked, this, [this] { lobby_.Invite(SelectedName().toStdString()); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { lobby_.CancelInvite(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(inviteButton_);
  buttons->addWidget(cancelButton_);

  auto* players = new QLabel(tr("&Players:"), box);
  players->setBuddy(lobbyList_);
  // A list is read out by its own name only, not by its label's.
  lobbyList_->setAccessibleName(tr("Players"));
  matchList_->setAccessibleName(tr("Now Playing"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(players);
  layout->addWidget(lobbyList_, 3);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(tr("Now Playing:"), box));
  layout->addWidget(matchList_, 2);
  return box;
}

// ---- Settings -------------------------------------------------------------------

void LobbyWindow::ReadSettings(const std::string& playerName) {
  nickname_->setText(QString::fromStdString(store_.ReadSettingString("Network\\Username", playerName)));
  privateRoom_->setText(QString::fromStdString(store_.ReadSettingString("Network\\PrivateLobbyRoom", "")));
  // The colour is stored as an integer; without one, the system's base colour is used.
  background_ = ColorFromStored(store_.ReadSettingInt("Network\\Background Color", StoredFromColor(SystemWindowColor())));
  // Offline, the stored choices are pushed into the lobby. Otherwise the lobby's running values
  // win and the stored type is ignored.
  if (lobby_.state == kOffline) {
    // A stored 7 becomes 2 (Private Room), so button(lobbyType_) below finds a radio.
    lobbyType_ = std::clamp(store_.ReadSettingInt("Network\\GameType", kJustForFun), 0, 2);
    lobby_.ChangeLobbyType(Fields());
    TakeStoredServer();
  } else {
    lobbyType_ = lobby_.lobbyType;
    ShowServer();
  }
  // setChecked does not emit idClicked, so ChangeLobbyType is not called a second time.
  lobbyTypes_->button(lobbyType_)->setChecked(true);
}

// The game server as stored; while it is unknown, the lobby asks the web server.
void LobbyWindow::TakeStoredServer() {
  // Host and port are replaced only offline; a running connection keeps its server, while the
  // label is still redrawn.
  if (lobby_.state == kOffline) {
    lobby_.serverHost = store_.ReadSettingString("Network\\Server");
    lobby_.serverPort = store_.ReadSettingInt("Network\\Port");
  }
  ShowServer();
}

void LobbyWindow::ShowServer() {
  // Both parts are needed: host "x" with port 0 counts as unknown.
  const bool known = !lobby_.serverHost.empty() && lobby_.serverPort != 0;
  serverLabel_->setText(known ? tr("Game server: %1, port %2").arg(Qs(lobby_.serverHost)).arg(lobby_.serverPort)
                           : QString("Game server: looked up on the Meldora web site"));
}

void LobbyWindow::WriteSettings() {
  try {
    // All five values go in one WriteValues; a failure in any of them is caught as a whole.
    store_.WriteValues({{"Network\\GameType", RegValue::Dword(lobbyType_)},
                        {"Network\\Server", RegValue::Sz(lobby_.serverHost)},
                        {"Network\\Port", RegValue::Dword(lobby_.serverPort)},
                        {"Network\\PrivateLobbyRoom", RegValue::Sz(privateRoom_->text().toStdString())},
                        {"Network\\Background Color", RegValue::Dword(StoredFromColor(background_))}});
  } catch (const StoreError&) {
    // The lobby keeps working; it opens with the old choices next time.
  }
}

LobbyFields LobbyWindow::Fields() const {
  LobbyFields fields;
  // The nickname passes the rule here too, so the lobby gets the ruled name even before editing
  // has finished.
  fields.nickname = ApplyNicknameRule(nickname_->text().toStdString());
  fields.privateRoom = privateRoom_->text().toStdString();
  fields.lobbyType = lobbyType_;
  return fields;
}

// ---- What the lobby reports -----------------------------------------------------

void LobbyWindow::AddLine(const std::string& line) { lobbyChatLog_->appendPlainText(ChatLineText(line)); }

void LobbyWindow::ClearChat() { lobbyChatLog_->clear(); }

void LobbyWindow::Refresh() {
  const LobbyControls c = lobby_.Controls(nickname_->text().toStdString(), SelectedName().toStdString());
  loginButton_->setEnabled(c.login);
  logoutButton_->setEnabled(c.logout);
  // Closing is also disabled while the lobby is busy, matching MayClose.
  closeButton_->setEnabled(c.close && !lobby_.busy());
  closeButton_->setText(c.closeHides ? tr("Hide, stay avai&lable") : tr("C&lose"));
  inviteButton_->setEnabled(c.invite);
  cancelButton_->setEnabled(c.cancel);
  nickname_->setEnabled(c.nicknameField);
  privateRoom_->setEnabled(c.privateRoomField);
  settingsButton_->setEnabled(lobby_.state == kOffline);
  const bool inRoom = InLobbyRoom(lobby_.state);
  lobbyChatEntry_->setEnabled(inRoom);
  sendButton_->setEnabled(inRoom);
  // When chatColored is false, both lists are emptied instead of filled.
  if (c.chatColored) {
    FillList(lobbyList_, lobby_.users);
    FillList(matchList_, lobby_.currentMatches);
  } else {
    lobbyList_->clear();
    matchList_->clear();
  }
  ApplyColors(c.chatColored, c.privateRoomField);
  ShowServer();
}

// An Accepted result skips the MayClose check in done.
void LobbyWindow::CloseWithMatch() { done(QDialog::Accepted); }

void LobbyWindow::CloseForExit() {
  WriteSettings();
  // Calls the base done directly, so MayClose is not consulted; the settings are still written
  // first.
  QDialog::done(QDialog::Rejected);
}

void LobbyWindow::done(int result) {
  // A refused close returns silently and the dialog stays open.
  if (result != QDialog::Accepted && !MayClose()) return;
  WriteSettings();
  QDialog::done(result);
}

// Not while a login waits for the web server either: it would go on behind a closed window.
bool LobbyWindow::MayClose() const {
  // A busy lobby always blocks. Otherwise only these three states allow it; inviting or accepted,
  // for example, do not.
  return !lobby_.busy() && (lobby_.state == kOffline || lobby_.state == kInLobby || lobby_.state == kPlaying);
}

QString LobbyWindow::SelectedName() const {
  const QListWidgetItem* item = lobbyList_->currentItem();
  // A current item can exist without being selected; the result is then empty, as with no item.
  return item != nullptr && item->isSelected() ? item->text() : QString();
}

// Names are shown as the text they are, never as markup.
void LobbyWindow::FillList(QListWidget* list, const std::vector<std::string>& items) {
  // The current text is remembered before the list is rebuilt.
  const QString selected = list->currentItem() != nullptr ? list->currentItem()->text() : QString();
  QStringList texts;
  for (const std::string& item : items) texts << ChatLineText(item);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  // An unchanged list returns early, so the selection and the scroll position stay as they are.
  if (shown == texts) return;
  // Blocking signals keeps itemSelectionChanged from calling Refresh, and so FillList again, in
  // the middle of the rebuild.
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(texts);
  const QList<QListWidgetItem*> again = list->findItems(selected, Qt::MatchExactly);
  // If "ann" was current and the new list is "bob", "ann", row 1 becomes current again. A name
  // that left leaves no current item, and with duplicates the first match wins.
  if (!selected.isEmpty() && !again.isEmpty()) list->setCurrentItem(again.first());
}

void LobbyWindow::ApplyColors(bool chatColored, bool privateRoomEnabled) {
  // The chat controls turn the button face colour when not chatColored; the lists always keep the
  // chosen background.
  SetBase(lobbyChatLog_, chatColored ? background_ : ButtonFaceColor());
  SetBase(lobbyChatEntry_, chatColored ? background_ : ButtonFaceColor());
  SetBase(lobbyList_, background_);
  SetBase(matchList_, background_);
  // A disabled private room field looks greyed.
  SetBase(privateRoom_, privateRoomEnabled ? SystemWindowColor() : ButtonFaceColor());
}

// ---- Chat ---------------------------------------------------------------------

void LobbyWindow::SendChat() {
  if (!sendButton_->isEnabled() || lobbyChatEntry_->text().isEmpty()) return;
  lobby_.SendChat(lobbyChatEntry_->text().toStdString());
  lobbyChatEntry_->clear();
}

void LobbyWindow::CopyChat() { QApplication::clipboard()->setText(lobbyChatLog_->toPlainText()); }

void LobbyWindow::ApplyLobbyFont() {
  const StoredFont font = store_.ReadFont(kFontGroup);
  // The same stored font goes to all four controls.
  for (QWidget* control : std::initializer_list<QWidget*>{lobbyChatLog_, lobbyChatEntry_, lobbyList_, matchList_})
    ApplyFont(control, font);
}

void LobbyWindow::ChangeFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, lobbyChatLog_->font(), this, "Font");
  if (!ok) return;
  try {
    // The font is stored first and then read back to apply it, so a failed write returns with
    // nothing changed. The text colour is kept from the log's palette.
    store_.WriteFont(kFontGroup, StoredFromFont(chosen, lobbyChatLog_->palette().color(QPalette::Text)));
  } catch (const StoreError&) {
    return;
  }
  ApplyLobbyFont();
}

void LobbyWindow::ChangeColor() {
  const QColor chosen = QColorDialog::getColor(background_, this, "Color");
  // A cancelled dialog gives an invalid colour.
  if (!chosen.isValid()) return;
  background_ = chosen;
  // Refresh applies the new colour; it is stored only when the dialog finishes.
  Refresh();
}

void LobbyWindow::ShowChatMenu(QPoint at) {
  QMenu menu(this);
  menu.addAction(tr("&Font..."), this, &LobbyWindow::ChangeFont);
  menu.addAction(tr("Co&lor..."), this, &LobbyWindow::ChangeColor);
  QAction* copy = menu.addAction("Copy to clipboard", this, &LobbyWindow::CopyChat);
  // The shortcut only labels the action in the menu; the QShortcut on the log handles the key.
  copy->setShortcut(QKeySequence::Copy);
  menu.exec(lobbyChatLog_->mapToGlobal(at));
}

}  // namespace meldora
