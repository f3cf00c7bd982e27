#include "app/netwindows/lobby_window.h"

#include <QApplication>
#include <QButtonGroup>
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
#include "store/registry_meldora.h"

namespace meldora {

namespace {

constexpr const char* kFontGroup = "Lobby";
constexpr std::array<const char*, 3> kLobbyTypes = {"Just for fun", "Competition", "Private Room"};

QColor SystemWindowColor() { return QApplication::palette().color(QPalette::Base); }
QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

void SetBase(QWidget* control, const QColor& color) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, color);
  control->setPalette(palette);
}

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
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

bool InLobbyRoom(int state) { return state == kInLobby || state == kInviting || state == kAccepted; }

}  // namespace

LobbyWindow::LobbyWindow(Lobby& lobby, SettingsStore& store, const std::string& playerName, Hooks hooks,
                       QWidget* parent)
    : QDialog(parent), lobby_(lobby), store_(store), hooks_(std::move(hooks)) {
  setObjectName("fmLobbyGS");
  setWindowTitle("Meldora Online Lobby");
  auto* middle = new QHBoxLayout;
  middle->addWidget(BuildChat(), 3);
  middle->addWidget(BuildLists(), 2);
  btClose_ = Button("C&lose", "btClose", this);
  connect(btClose_, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btClose_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildAccountBox());
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  resize(680, 480);

  ReadSettings(playerName);
  ApplyLobbyFont();
  Refresh();
}

LobbyWindow::~LobbyWindow() = default;

QWidget* LobbyWindow::BuildAccountBox() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);

  edNickname_ = new QLineEdit(box);
  edNickname_->setObjectName("edNickname");
  auto* nicknameLabel = new QLabel("&Nickname:", box);
  nicknameLabel->setBuddy(edNickname_);
  connect(edNickname_, &QLineEdit::textChanged, this, &LobbyWindow::Refresh);
  connect(edNickname_, &QLineEdit::editingFinished, this, [this] {
    const QString ruled = QString::fromStdString(ApplyNicknameRule(edNickname_->text().toStdString()));
    if (ruled != edNickname_->text()) edNickname_->setText(ruled);
  });

  auto* types = new QGroupBox("Lobby", box);
  types->setObjectName("rgLobbyType");
  auto* typesLayout = new QHBoxLayout(types);
  rgLobbyType_ = new QButtonGroup(this);
  for (int type = 0; type < static_cast<int>(kLobbyTypes.size()); ++type) {
    auto* radio = new QRadioButton(kLobbyTypes[type], types);
    radio->setObjectName(QString("rbLobbyType%1").arg(type));
    rgLobbyType_->addButton(radio, type);
    typesLayout->addWidget(radio);
  }
  edPrivateRoom_ = new QLineEdit(types);
  edPrivateRoom_->setObjectName("edPrivateRoom");
  edPrivateRoom_->setToolTip("Only people who know this name can log in to the private lobby.");
  typesLayout->addWidget(edPrivateRoom_, 1);
  connect(rgLobbyType_, &QButtonGroup::idClicked, this, [this](int type) {
    lobbyType_ = type;
    lobby_.ChangeLobbyType(Fields());
    Refresh();
  });

  lbServer_ = new QLabel(box);
  lbServer_->setObjectName("lbServer");
  lbServer_->setTextFormat(Qt::PlainText);
  btSettings_ = Button("Network &Settings...", "btSettings", box);
  btSettings_->setToolTip("The game server, and the proxy of your internet connection");
  connect(btSettings_, &QPushButton::clicked, this, [this] {
    if (hooks_.editSettings && hooks_.editSettings(this)) TakeStoredServer();
  });

  btLogin_ = Button("Log&in", "btLogin", box);
  btLogout_ = Button("Log&out", "btLogout", box);
  connect(btLogin_, &QPushButton::clicked, this, [this] { lobby_.Login(Fields()); });
  connect(btLogout_, &QPushButton::clicked, this, [this] { lobby_.Logout(); });

  grid->addWidget(nicknameLabel, 0, 0);
  grid->addWidget(edNickname_, 0, 1);
  grid->addWidget(btLogin_, 0, 2);
  grid->addWidget(btLogout_, 0, 3);
  grid->addWidget(types, 1, 0, 1, 4);
  grid->addWidget(lbServer_, 2, 0, 1, 3);
  grid->addWidget(btSettings_, 2, 3);
  grid->setColumnStretch(1, 1);
  return box;
}

QWidget* LobbyWindow::BuildChat() {
  auto* box = new QWidget(this);
  mmLobbyChat_ = new QPlainTextEdit(box);
  mmLobbyChat_->setObjectName("mmLobbyChat");
  mmLobbyChat_->setReadOnly(true);
  mmLobbyChat_->setUndoRedoEnabled(false);
  mmLobbyChat_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(mmLobbyChat_, &QWidget::customContextMenuRequested, this, &LobbyWindow::ShowChatMenu);
  auto* copy = new QShortcut(QKeySequence::Copy, mmLobbyChat_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, &LobbyWindow::CopyChat);

  edLobbyChat_ = new QLineEdit(box);
  edLobbyChat_->setObjectName("edLobbyChat");
  btSend_ = new QPushButton("Send", box);
  btSend_->setObjectName("btSend");
  btSend_->setDefault(true);
  connect(btSend_, &QPushButton::clicked, this, &LobbyWindow::SendChat);
  connect(edLobbyChat_, &QLineEdit::returnPressed, this, &LobbyWindow::SendChat);

  auto* line = new QHBoxLayout;
  line->addWidget(edLobbyChat_, 1);
  line->addWidget(btSend_);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mmLobbyChat_, 1);
  layout->addLayout(line);
  return box;
}

QWidget* LobbyWindow::BuildLists() {
  auto* box = new QWidget(this);
  lbLobby_ = List("lbLobby", box);
  lbCurrentMatches_ = List("lbCurrentMatches", box);
  lbCurrentMatches_->setSelectionMode(QAbstractItemView::NoSelection);
  connect(lbLobby_, &QListWidget::itemSelectionChanged, this, &LobbyWindow::Refresh);
  connect(lbLobby_, &QListWidget::itemClicked, this, &LobbyWindow::Refresh);
  connect(lbLobby_, &QListWidget::itemDoubleClicked, this, [this] {
    if (btInvite_->isEnabled()) btInvite_->click();
  });

  btInvite_ = Button("In&vite", "btInvite", box);
  btCancel_ = Button("&Cancel", "btCancel", box);
  connect(btInvite_, &QPushButton::clicked, this, [this] { lobby_.Invite(SelectedName().toStdString()); });
  connect(btCancel_, &QPushButton::clicked, this, [this] { lobby_.CancelInvite(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btInvite_);
  buttons->addWidget(btCancel_);

  auto* players = new QLabel("&Players:", box);
  players->setBuddy(lbLobby_);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(players);
  layout->addWidget(lbLobby_, 3);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel("Now Playing:", box));
  layout->addWidget(lbCurrentMatches_, 2);
  return box;
}

// ---- Settings -------------------------------------------------------------------

void LobbyWindow::ReadSettings(const std::string& playerName) {
  edNickname_->setText(QString::fromStdString(store_.ReadSettingString("Network\\Username", playerName)));
  edPrivateRoom_->setText(QString::fromStdString(store_.ReadSettingString("Network\\PrivateLobbyRoom", "")));
  background_ = ColorFromStored(store_.ReadSettingInt("Network\\Background Color", StoredFromColor(SystemWindowColor())));
  if (lobby_.state == kOffline) {
    lobbyType_ = std::clamp(store_.ReadSettingInt("Network\\GameType", kJustForFun), 0, 2);
    lobby_.ChangeLobbyType(Fields());
    TakeStoredServer();
  } else {
    lobbyType_ = lobby_.lobbyType;
    ShowServer();
  }
  rgLobbyType_->button(lobbyType_)->setChecked(true);
}

// The game server as stored; while it is unknown, the lobby asks the web server.
void LobbyWindow::TakeStoredServer() {
  if (lobby_.state == kOffline) {
    lobby_.serverHost = store_.ReadSettingString("Network\\Server");
    lobby_.serverPort = store_.ReadSettingInt("Network\\Port");
  }
  ShowServer();
}

void LobbyWindow::ShowServer() {
  const bool known = !lobby_.serverHost.empty() && lobby_.serverPort != 0;
  lbServer_->setText(known ? QString("Game server: %1, port %2").arg(Qs(lobby_.serverHost)).arg(lobby_.serverPort)
                           : QString("Game server: looked up on the Meldora web site"));
}

void LobbyWindow::WriteSettings() {
  try {
    store_.WriteValues({{"Network\\GameType", RegValue::Dword(lobbyType_)},
                        {"Network\\Server", RegValue::Sz(lobby_.serverHost)},
                        {"Network\\Port", RegValue::Dword(lobby_.serverPort)},
                        {"Network\\PrivateLobbyRoom", RegValue::Sz(edPrivateRoom_->text().toStdString())},
                        {"Network\\Background Color", RegValue::Dword(StoredFromColor(background_))}});
  } catch (const ERegistryEnhanced&) {
    // The lobby keeps working; it opens with the old choices next time.
  }
}

LobbyFields LobbyWindow::Fields() const {
  LobbyFields fields;
  fields.nickname = ApplyNicknameRule(edNickname_->text().toStdString());
  fields.privateRoom = edPrivateRoom_->text().toStdString();
  fields.lobbyType = lobbyType_;
  return fields;
}

// ---- What the lobby reports -----------------------------------------------------

void LobbyWindow::AddLine(const std::string& line) { mmLobbyChat_->appendPlainText(ChatLineText(line)); }

void LobbyWindow::ClearChat() { mmLobbyChat_->clear(); }

void LobbyWindow::Refresh() {
  const LobbyControls c = lobby_.Controls(edNickname_->text().toStdString(), SelectedName().toStdString());
  btLogin_->setEnabled(c.login);
  btLogout_->setEnabled(c.logout);
  btClose_->setEnabled(c.close && !lobby_.busy());
  btClose_->setText(c.closeHides ? "Hide, stay avai&lable" : "C&lose");
  btInvite_->setEnabled(c.invite);
  btCancel_->setEnabled(c.cancel);
  edNickname_->setEnabled(c.nicknameField);
  edPrivateRoom_->setEnabled(c.privateRoomField);
  btSettings_->setEnabled(lobby_.state == kOffline);
  const bool inRoom = InLobbyRoom(lobby_.state);
  edLobbyChat_->setEnabled(inRoom);
  btSend_->setEnabled(inRoom);
  if (c.chatColored) {
    FillList(lbLobby_, lobby_.users);
    FillList(lbCurrentMatches_, lobby_.currentMatches);
  } else {
    lbLobby_->clear();
    lbCurrentMatches_->clear();
  }
  ApplyColors(c.chatColored, c.privateRoomField);
  ShowServer();
}

void LobbyWindow::CloseWithMatch() { done(QDialog::Accepted); }

void LobbyWindow::CloseForExit() {
  WriteSettings();
  QDialog::done(QDialog::Rejected);
}

void LobbyWindow::done(int result) {
  if (result != QDialog::Accepted && !MayClose()) return;
  WriteSettings();
  QDialog::done(result);
}

// Not while a login waits for the web server either: it would go on behind a closed window.
bool LobbyWindow::MayClose() const {
  return !lobby_.busy() && (lobby_.state == kOffline || lobby_.state == kInLobby || lobby_.state == kPlaying);
}

QString LobbyWindow::SelectedName() const {
  const QListWidgetItem* item = lbLobby_->currentItem();
  return item != nullptr && item->isSelected() ? item->text() : QString();
}

// Names are shown as the text they are, never as markup.
void LobbyWindow::FillList(QListWidget* list, const std::vector<std::string>& items) {
  const QString selected = list->currentItem() != nullptr ? list->currentItem()->text() : QString();
  QStringList texts;
  for (const std::string& item : items) texts << ChatLineText(item);
  QStringList shown;
  for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
  if (shown == texts) return;
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(texts);
  const QList<QListWidgetItem*> again = list->findItems(selected, Qt::MatchExactly);
  if (!selected.isEmpty() && !again.isEmpty()) list->setCurrentItem(again.first());
}

void LobbyWindow::ApplyColors(bool chatColored, bool privateRoomEnabled) {
  SetBase(mmLobbyChat_, chatColored ? background_ : ButtonFaceColor());
  SetBase(edLobbyChat_, chatColored ? background_ : ButtonFaceColor());
  SetBase(lbLobby_, background_);
  SetBase(lbCurrentMatches_, background_);
  SetBase(edPrivateRoom_, privateRoomEnabled ? SystemWindowColor() : ButtonFaceColor());
}

// ---- Chat ---------------------------------------------------------------------

void LobbyWindow::SendChat() {
  if (!btSend_->isEnabled() || edLobbyChat_->text().isEmpty()) return;
  lobby_.SendChat(edLobbyChat_->text().toStdString());
  edLobbyChat_->clear();
}

void LobbyWindow::CopyChat() { QApplication::clipboard()->setText(mmLobbyChat_->toPlainText()); }

void LobbyWindow::ApplyLobbyFont() {
  const StoredFont font = store_.ReadFont(kFontGroup);
  for (QWidget* control : std::initializer_list<QWidget*>{mmLobbyChat_, edLobbyChat_, lbLobby_, lbCurrentMatches_})
    ApplyFont(control, font);
}

void LobbyWindow::ChangeFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, mmLobbyChat_->font(), this, "Font");
  if (!ok) return;
  try {
    store_.WriteFont(kFontGroup, StoredFromFont(chosen, mmLobbyChat_->palette().color(QPalette::Text)));
  } catch (const ERegistryEnhanced&) {
    return;
  }
  ApplyLobbyFont();
}

void LobbyWindow::ChangeColor() {
  const QColor chosen = QColorDialog::getColor(background_, this, "Color");
  if (!chosen.isValid()) return;
  background_ = chosen;
  Refresh();
}

void LobbyWindow::ShowChatMenu(QPoint at) {
  QMenu menu(this);
  menu.addAction("&Font...", this, &LobbyWindow::ChangeFont);
  menu.addAction("Co&lor...", this, &LobbyWindow::ChangeColor);
  QAction* copy = menu.addAction("Copy to clipboard", this, &LobbyWindow::CopyChat);
  copy->setShortcut(QKeySequence::Copy);
  menu.exec(mmLobbyChat_->mapToGlobal(at));
}

}  // namespace meldora
