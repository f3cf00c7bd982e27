/*
 * Reads line commands from standard input, runs each against the main window and its controls, and
 * prints exactly one reply line per command to standard output. ReadCommands gathers raw bytes
 * until a newline, Run splits each line into a command, a control name and the rest, and Find
 * looks the control up among the window's actions and every top-level widget. Clicks, modal
 * answers, Enter and quit are posted through zero-delay timers, so the reply is printed before the
 * action runs, even if it opens a window that waits for an answer. Autoplay polls on a timer and
 * plays the player's seat only when a turn is due.
 */
#include "app/automation.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>
#include <map>

#include "app/main_window.h"
#include "app/network_match.h"
#include "services/netplay/network_play.h"

namespace meldora {

namespace {

// Backslashes are doubled before newlines and carriage returns become \n and \r, so every reply
// stays on one line and a literal backslash-n in the text comes out as \\n, distinct from an
// escaped newline.
QString Escaped(QString text) { return text.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r"); }

QString Flags(bool enabled, bool visible) {
  return QString("enabled=%1 visible=%2").arg(enabled ? 1 : 0).arg(visible ? 1 : 0);
}

QString ListItems(const QListWidget& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items << list.item(i)->text();
  return items.join('|');
}

// Only top-level rows are listed, with every column's text joined by ';' and rows by '|'; child
// items do not appear.
QString TreeRows(const QTreeWidget& tree) {
  QStringList rows;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    QStringList cells;
    for (int c = 0; c < tree.columnCount(); ++c) cells << tree.topLevelItem(i)->text(c);
    rows << cells.join(';');
  }
  return rows.join('|');
}

// Drops mnemonic ampersands so that a caption "&Yes" matches the word Yes.
QString Caption(QString text) { return text.remove('&'); }

// Presses the button of a modal window whose caption reads text.
bool PressModalButton(QWidget& modal, const QString& text) {
  // The first button whose caption matches, ignoring case, wins.
  for (QAbstractButton* button : modal.findChildren<QAbstractButton*>()) {
    if (Caption(button->text()).compare(text, Qt::CaseInsensitive) != 0) continue;
    // Deferred so the caller can print its reply before the click's handlers run.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return true;
  }
  return false;
}

}  // namespace

Automation::Automation(MainWindow& window)
    : window_(window), input_(STDIN_FILENO, QSocketNotifier::Read) {
  // The notifier fires whenever standard input has bytes to read, from the application's event
  // loop.
  connect(&input_, &QSocketNotifier::activated, this, &Automation::ReadCommands);
  autoplayTimer_.setInterval(50);
  autoplayTimer_.callOnTimeout(this, &Automation::PlayTurnIfDue);
}

QString Automation::Autoplay(const QString& level) {
  static const std::map<QString, int> levels = {
      {"off", -1}, {"beginner", kBeginner}, {"advanced", kAdvanced}, {"expert", kExpert}};
  const auto it = levels.find(level);
  // An unknown word leaves the level and the timer as they were.
  if (it == levels.end()) return "error autoplay takes off, beginner, advanced or expert";
  autoplayLevel_ = it->second;
  // "off" maps to -1, which stops polling; any real level restarts the 50 ms timer.
  if (autoplayLevel_ < 0) autoplayTimer_.stop();
  else autoplayTimer_.start();
  return "ok";
}

// One whole turn when the player's seat is to start one, as a person would
// play it: never while a window waits for an answer, and in a match only once
// the hand lies on the table.
void Automation::PlayTurnIfDue() {
  const GameState& s = window_.game().state;
  if (QApplication::activeModalWidget() != nullptr || !SeatAutoplay::HumanToStartTurn(s)) return;
  // In a network match the peer's deal must have arrived before a turn can be played.
  if (s.networkGameActive && !window_.network().play().MatchHandOnTable()) return;
  window_.RunPlayerMove([this](Game& g) { autoplay_.PlayTurn(g, autoplayLevel_); });
}

void Automation::ReadCommands() {
  char buffer[4096];
  // A read may return part of a line or several lines at once.
  const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) {
    // Zero is end of file and a negative value an error; disabling the notifier keeps it from
    // firing again and again on a closed input.
    input_.setEnabled(false);  // the driver has gone
    return;
  }
  pending_.append(buffer, got);
  // Only complete lines are run; a trailing fragment stays in pending_ for the next read, e.g.
  // "get a\nget" runs "get a" and keeps "get".
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
    const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
    pending_.remove(0, end + 1);
    if (line.isEmpty()) continue;
    std::printf("%s\n", Run(line).toUtf8().constData());
    // Flushed at once because a piped standard output is buffered and the driver waits for each
    // reply.
    std::fflush(stdout);
  }
}

// Actions under the main window are searched first, then each top-level widget's own name, then
// its descendants; the first match wins.
QObject* Automation::Find(const QString& name) const {
  if (auto* action = window_.findChild<QAction*>(name)) return action;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name) return top;
    if (QObject* child = top->findChild<QObject*>(name)) return child;
  }
  return nullptr;
}

QString Automation::Describe(QObject* object) const {
  if (auto* action = qobject_cast<QAction*>(object))
    return Flags(action->isEnabled(), action->isVisible()) + QString(" checked=%1").arg(action->isChecked() ? 1 : 0);
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return "unknown";
  const QString flags = Flags(widget->isEnabled(), widget->isVisible());
  // Buttons are tried before labels and text fields; any other widget falls back to its window
  // title.
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    return flags + QString(" checked=%1 text=").arg(button->isChecked() ? 1 : 0) + Escaped(button->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return flags + " text=" + Escaped(label->text());
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return flags + " text=" + Escaped(edit->text());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return flags + " text=" + Escaped(memo->toPlainText());
  if (auto* list = qobject_cast<QListWidget*>(widget)) return flags + " items=" + Escaped(ListItems(*list));
  if (auto* tree = qobject_cast<QTreeWidget*>(widget)) return flags + " rows=" + Escaped(TreeRows(*tree));
  return flags + " title=" + Escaped(widget->windowTitle());
}

QString Automation::Run(const QString& line) {
  // Fields are split on single spaces and the rest keeps its spaces, e.g. "set nameEdit John
  // Smith" gives command set, name nameEdit and rest "John Smith".
  const QString command = line.section(' ', 0, 0);
  const QString name = line.section(' ', 1, 1);
  const QString rest = line.section(' ', 2);
  if (command == "modal") {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return "modal none";
    const auto* box = qobject_cast<QMessageBox*>(modal);
    const QString modalName = modal->objectName().isEmpty() ? modal->metaObject()->className() : modal->objectName();
    return "modal " + modalName + " title=" + Escaped(modal->windowTitle()) +
           " text=" + Escaped(box != nullptr ? box->text() : QString());
  }
  if (command == "answer") {
    QWidget* modal = QApplication::activeModalWidget();
    // The caption takes everything after the command, so captions of several words match.
    const QString caption = line.section(' ', 1);
    if (modal == nullptr || !PressModalButton(*modal, caption)) return "error no modal button " + caption;
    return "ok";
  }
  if (command == "game") {
    const GameState& s = window_.game().state;
    QStringList cards;
    for (const Card& card : s.humanHand) cards << QString::fromStdString(CardShortName(card.code));
    return QString("game networkGameActive=%1 networkRole=%2 ownName=%3 opponentName=%4 level=%5 turnPhase=%6 "
                   "opponentsTurn=%7 gameInProgress=%8 humanTotal=%9 opponentTotal=%10 stock=%11 hand=%12 "
                   "opponentHand=%13 handSerial=%14 discard=%15 cards=%16")
        .arg(s.networkGameActive)
        .arg(static_cast<int>(s.networkRole))
        .arg(Escaped(QString::fromStdString(s.ownName)), Escaped(QString::fromStdString(s.opponentName)))
        .arg(s.options.level)
        .arg(s.turnPhase)
        .arg(s.opponentsTurn)
        .arg(s.gameInProgress)
        .arg(s.humanTotal)
        .arg(s.opponentTotal)
        .arg(s.stock.count)
        .arg(s.humanHand.count)
        .arg(s.opponentHand.count)
        .arg(s.handSerial)
        .arg(s.discardPile.count)
        .arg(cards.join(','));
  }
  if (command == "shot") {
    // The whole screen, or one window or control as it paints itself.
    const QString file = line.section(' ', 1, 1);
    const QString control = line.section(' ', 2, 2);
    QWidget* widget = control.isEmpty() ? nullptr : qobject_cast<QWidget*>(Find(control));
    if (!control.isEmpty() && widget == nullptr) return "error no such window " + control;
    const QPixmap picture = widget != nullptr ? widget->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
    return picture.save(file, "PNG") ? "ok" : "error cannot write " + file;
  }
  if (command == "autoplay") return Autoplay(name);
  if (command == "resize") {
    // As a player drags the window's edge: the table area takes what the bars leave.
    window_.showNormal();
    // Width and height that are not numbers become 0.
    window_.resize(name.toInt(), rest.toInt());
    return "ok";
  }
  if (command == "quit") {
    // Deferred so the reply is printed before the window closes.
    QTimer::singleShot(0, &window_, &QWidget::close);
    return "ok";
  }
  // Every command below acts on a named control.
  QObject* object = Find(name);
  if (object == nullptr) return "error no such control " + name;
  if (command == "get") return "get " + name + " " + Describe(object);
  if (command == "click") {
    if (auto* action = qobject_cast<QAction*>(object)) QTimer::singleShot(0, action, &QAction::trigger);
    else if (auto* button = qobject_cast<QAbstractButton*>(object)) QTimer::singleShot(0, button, &QAbstractButton::click);
    else return "error cannot click " + name;
    return "ok";
  }
  if (command == "set") {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit == nullptr) return "error not a text field " + name;
    edit->setText(rest);
    // setText emits neither signal, so both are emitted by hand, as if a person typed the text and
    // left the field.
    emit edit->textEdited(rest);
    emit edit->editingFinished();
    return "ok";
  }
  if (command == "enter") {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit == nullptr) return "error not a text field " + name;
    // Deferred like a click, since Enter may start an action that opens a modal window.
    QTimer::singleShot(0, edit, [edit] { emit edit->returnPressed(); });
    return "ok";
  }
  if (command == "key") {
    const QKeySequence sequence = QKeySequence::fromString(rest);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || sequence.isEmpty()) return "error cannot send " + rest + " to " + name;
    // Only the first key of the sequence is sent.
    const QKeyCombination key = sequence[0];
    // Press and release are queued, not delivered at once, and the event loop delivers them to the
    // widget after the reply.
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key.key(), key.keyboardModifiers()));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key.key(), key.keyboardModifiers()));
    return "ok";
  }
  if (command == "select") {
    auto* list = qobject_cast<QListWidget*>(object);
    if (list == nullptr) return "error not a list " + name;
    // Only an exact match counts, and of several the first is taken.
    const QList<QListWidgetItem*> found = list->findItems(rest, Qt::MatchExactly);
    if (found.isEmpty()) return "error no item " + rest;
    list->setCurrentItem(found.first());
    // setCurrentItem does not emit itemClicked, so it is emitted here as a mouse click would.
    emit list->itemClicked(found.first());
    return "ok";
  }
  return "error unknown command " + command;
}

}  // namespace meldora
