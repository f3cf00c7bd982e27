#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

namespace meldora {

// The six panels of the status bar: 0 the phase message, a hint or an error;
// 1 the lobby indicator; 2 and 3 the melded points of both sides; 4 and 5
// their running totals.
class StatusPanels : public QWidget {
 public:
  static constexpr int kPanels = 6;
  // Widths as laid out on the form; panel 0 takes what is left.
  static constexpr std::array<int, kPanels> kFormWidths = {375, 85, 55, 40, 40, 40};

  explicit StatusPanels(QWidget* parent = nullptr);

  // Panel 0 gets the status bar width - 172; the lobby panel stays hidden
  // until network play shows it.
  void SizePanels(int statusBarWidth);

  void SetText(int panel, const QString& text);
  QString Text(int panel) const { return panels_[panel]->text(); }
  // Panel 0 in red bold with a beep until tmLED ends it after 600 ms; the
  // text stays until the next phase message.
  void ShowError(const QString& text);
  void ShowMessage(const QString& text);

 private:
  void SetErrorStyle(bool error);

  std::array<QLabel*, kPanels> panels_{};
  QTimer tmLED_;
};

}  // namespace meldora
