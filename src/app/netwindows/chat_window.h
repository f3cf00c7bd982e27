#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace meldora {

class SettingsStore;

// A line from the game server as a window shows it: UTF-8, always plain text,
// on one line (control characters as "_").
QString ChatLineText(const std::string& line);

// Where a window goes: a stored edge off the screen falls back to the main
// window's edge.
QPoint KeptOnScreen(QPoint stored, QSize screen, QPoint mainWindow);

// "Meldora Chat": the two players of a match talk here. It exists only while
// a match runs; closing it only hides it.
class ChatWindow : public QWidget {
 public:
  static constexpr int kMaxLines = 101;
  static constexpr int kHighlightMs = 200;

  // Enter hands the typed text (UTF-8) to send, which makes the line, sends
  // it, and adds it here; keyTarget gets the game's function keys typed here.
  ChatWindow(SettingsStore& store, QWidget* mainWindow, QWidget* keyTarget, bool stayOnTop,
          std::function<void(const std::string& typed)> send);
  ~ChatWindow() override;

  // Keeps the last kMaxLines lines.
  void AddChatLine(const QString& text);
  // A line from the peer: the window comes to the front and lights up.
  void ShowIncoming(const std::string& line);
  void SetStayOnTop(bool onTop);
  // Text typed on the table: the window comes to the front and takes it, and
  // the typing goes on here.
  void TypeIn(const QString& text);

  QPlainTextEdit* Memo() const { return chatLog_; }
  QLineEdit* Input() const { return chatEntry_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SendTyped();
  void ChangeFont();
  void ApplyStoredFont();
  void LayOut();
  void ShowContextMenu(QWidget* control, QPoint at);
  void endMessageAlert();

  SettingsStore& store_;
  QWidget* mainWindow_;
  QWidget* keyTarget_;
  std::function<void(const std::string& typed)> send_;
  QPlainTextEdit* chatLog_;
  QLineEdit* chatEntry_;
  QTimer messageTimer_;
};

}  // namespace meldora
