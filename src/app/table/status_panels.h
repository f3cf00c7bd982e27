#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

namespace meldora {

class MessagePanel;

// The six panels of the status bar: 0 the phase message, a hint or an error;
// 1 the lobby indicator; 2 and 3 the melded points of both sides; 4 and 5
// their running totals. The figure panels are as wide as the widest figure
// they can show; panel 0 takes the rest of the bar.
class StatusPanels : public QWidget {
 public:
  static constexpr int kPanels = 6;

  explicit StatusPanels(QWidget* parent = nullptr);

  // "Lobby Active": the player stays available in the lobby with its window closed.
  void ShowLobbyActive(bool shown);

  void SetText(int panel, const QString& text);
  // The whole text, also where panel 0 shows it cut short.
  QString Text(int panel) const;
  // Panel 0 in red bold with a beep until the LED timer ends it after 600 ms; the
  // text stays until the next phase message.
  void ShowError(const QString& text);
  void ShowMessage(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void SizeFigurePanels();
  void SetErrorStyle(bool error);

  MessagePanel* message_ = nullptr;
  std::array<QLabel*, kPanels> panels_{};
  QTimer ledTimer_;
};

}  // namespace meldora
