/*
 * Shows the in-match chat as a tool window over the main window: a read-only log above a one-line
 * entry. An incoming line brings the window forward and tints the log until a short single-shot
 * timer restores the normal background. Enter hands the typed text to the send callback and clears
 * the entry. F6 to F10 pressed in either control are reposted to the key target, so game commands
 * keep working while typing. Size, position and font come from the settings store at construction,
 * the font is written back when changed from the context menu, and the geometry is written on
 * destruction.
 */
#include "app/netwindows/chat_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"
#include "app/table/font_settings.h"
#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr const char* kFontGroup = "Chat";
const QColor kHighlight(255, 255, 128);

// Covers F6 through F10 inclusive; this relies on Qt's codes for function keys being consecutive.
bool IsGameFunctionKey(int key) { return key >= Qt::Key_F6 && key <= Qt::Key_F10; }

// Only the Base role changes, which is the text area's background; the text colour set by the font
// settings is left alone.
void SetMemoBackground(QPlainTextEdit* memo, const QColor& color) {
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Base, color);
  memo->setPalette(palette);
}

}  // namespace

// Each UTF-16 unit below 32 becomes "_". So "a\nb" shows as "a_b", and one server line never spans
// several log lines.
QString ChatLineText(const std::string& line) {
  QString text = QString::fromUtf8(line);
  for (QChar& c : text)
    if (c.unicode() < 32) c = '_';
  return text;
}

// Each axis is checked on its own. With a 1920x1080 screen, a stored (2500, 300) and the main
// window at (100, 50), x falls back to 100 and y stays 300, giving (100, 300).
QPoint KeptOnScreen(QPoint stored, QSize screen, QPoint mainWindow) {
  const int left = stored.x() < 0 || stored.x() > screen.width() ? mainWindow.x() : stored.x();
  const int top = stored.y() < 0 || stored.y() > screen.height() ? mainWindow.y() : stored.y();
  return {left, top};
}

ChatWindow::ChatWindow(SettingsStore& store, QWidget* mainWindow, QWidget* keyTarget, bool stayOnTop,
                 std::function<void(const std::string& typed)> send)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), store_(store),
      mainWindow_(mainWindow), keyTarget_(keyTarget), send_(std::move(send)), chatLog_(new QPlainTextEdit(this)),
      chatEntry_(new QLineEdit(this)) {
  setObjectName("fmChat");
  setWindowTitle(tr("Meldora Chat"));
  // Set before the first show, so no re-show is needed here, unlike in SetStayOnTop.
  setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);

  chatLog_->setObjectName("mmChat");
  chatLog_->setAccessibleName(tr("Messages"));
  chatLog_->setReadOnly(true);
  chatLog_->setUndoRedoEnabled(false);
  // Once 101 blocks are reached, each appended line drops the oldest one.
  chatLog_->setMaximumBlockCount(kMaxLines);
  chatLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  chatLog_->setToolTip(tr("This area shows the messages that your partner sent you."));
  chatEntry_->setObjectName("edChat");
  chatEntry_->setAccessibleName(tr("Message to send"));
  connect(chatEntry_, &QLineEdit::returnPressed, this, &ChatWindow::SendTyped);
  // Both controls get the key filter and the custom menu; the lambda captures the control, so the
  // menu knows which standard actions to offer.
  for (QWidget* control : {static_cast<QWidget*>(chatLog_), static_cast<QWidget*>(chatEntry_)}) {
    control->installEventFilter(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](QPoint at) { ShowContextMenu(control, at); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(chatLog_);
  layout->addWidget(chatEntry_);

  // Single-shot, and restarted on every incoming line, so the tint lasts until 200 ms after the
  // latest line.
  messageTimer_.setSingleShot(true);
  messageTimer_.setInterval(kHighlightMs);
  messageTimer_.callOnTimeout(this, [this] { endMessageAlert(); });

  ApplyStoredFont();
  resize(store_.ReadSettingInt("Chat\\Width"), store_.ReadSettingInt("Chat\\Height"));
  const QPoint main = mainWindow->pos();
  // Left and Top default to the main window's corner when nothing is stored; Width and Height use
  // the store's own default.
  const QPoint stored(store_.ReadSettingInt("Chat\\Left", main.x()), store_.ReadSettingInt("Chat\\Top", main.y()));
  // Only the primary screen's size is tested, and only the top-left corner.
  move(KeptOnScreen(stored, QGuiApplication::primaryScreen()->geometry().size(), main));
}

ChatWindow::~ChatWindow() {
  try {
    // Written in the destructor because closing only hides the window, so the last place is known
    // only when the window is destroyed.
    store_.WriteValues({{"Chat\\Top", RegValue::Dword(y())},
                        {"Chat\\Height", RegValue::Dword(height())},
                        {"Chat\\Width", RegValue::Dword(width())},
                        {"Chat\\Left", RegValue::Dword(x())}});
  } catch (const StoreError&) {
    // The place is a convenience; the window opens at the main window's edge next time.
  }
}

void ChatWindow::AddChatLine(const QString& text) { chatLog_->appendPlainText(text); }

void ChatWindow::ShowIncoming(const std::string& line) {
  show();
  raise();
  // Show and raise come first, so a hidden window reappears before it lights up.
  SetMemoBackground(chatLog_, kHighlight);
  messageTimer_.start();
  AddChatLine(ChatLineText(line));
}

void ChatWindow::endMessageAlert() {
  // Stopping the timer lets a direct call and a timeout leave the same state. The colour comes
  // back from the application palette, not from any earlier colour of the memo.
  messageTimer_.stop();
  SetMemoBackground(chatLog_, QApplication::palette().color(QPalette::Base));
}

void ChatWindow::SetStayOnTop(bool onTop) {
  // Visibility is read before the flag change, because the change itself hides the window.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();  // a window shows its new flags only when shown again
}

void ChatWindow::TypeIn(const QString& text) {
  show();
  raise();
  activateWindow();
  chatEntry_->setFocus();
  // Insert adds at the cursor rather than replacing, so the text joins anything already typed in
  // the entry.
  chatEntry_->insert(text);
}

void ChatWindow::SendTyped() {
  // Every Enter reaches send_, even with an empty entry; the callback decides what to do with it.
  send_(chatEntry_->text().toStdString());
  chatEntry_->clear();
}

// The game's keyboard commands work while the player types here.
bool ChatWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsGameFunctionKey(key->key())) {
      // A copy of the key is posted to keyTarget_ and handled later in the event loop. Returning
      // true keeps the original out of the chat controls, and raising the main window gives focus
      // back to the game.
      QCoreApplication::postEvent(keyTarget_, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
      mainWindow_->raise();
      mainWindow_->activateWindow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ChatWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the close keeps the widget and its log alive; only hide() runs.
  event->ignore();
  hide();
}

void ChatWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // After every resize the entry's height is fitted again; the layout gives the rest to the memo.
  LayOut();
}

// The input is as tall as its font plus 9 pixels; the memo takes the rest.
void ChatWindow::LayOut() { chatEntry_->setFixedHeight(9 + QFontInfo(chatEntry_->font()).pixelSize()); }

void ChatWindow::ApplyStoredFont() {
  const StoredFont font = store_.ReadFont(kFontGroup);
  ApplyFont(chatLog_, font);
  ApplyFont(chatEntry_, font);
  LayOut();
}

void ChatWindow::ChangeFont() {
  bool ok = false;
  // The dialog starts at the log's current font; if it is cancelled, nothing changes.
  const QFont chosen = QFontDialog::getFont(&ok, chatLog_->font(), this, "Font");
  if (!ok) return;
  // The text colour comes from the log's current palette, because the dialog chooses only the
  // font.
  const StoredFont font = StoredFromFont(chosen, chatLog_->palette().color(QPalette::Text));
  // Applied before storing, so the new font shows even when the write below fails.
  ApplyFont(chatLog_, font);
  ApplyFont(chatEntry_, font);
  LayOut();
  try {
    store_.WriteFont(kFontGroup, font);
  } catch (const StoreError&) {
    // Shown for this match; the stored font stays as it was.
  }
}

void ChatWindow::ShowContextMenu(QWidget* control, QPoint at) {
  // The standard menu is a new object owned by the caller. exec blocks until it closes, so
  // deleting it afterwards is in order.
  QMenu* menu = control == chatLog_ ? chatLog_->createStandardContextMenu() : chatEntry_->createStandardContextMenu();
  menu->addSeparator();
  menu->addAction(tr("Change &Font..."), this, &ChatWindow::ChangeFont);
  menu->exec(control->mapToGlobal(at));
  delete menu;
}

}  // namespace meldora
