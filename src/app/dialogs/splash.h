#pragma once

#include <QWidget>

namespace meldora {

// Shown from the start until the splash timer fires: borderless, on top,
// 229 x 141.
class SplashScreen : public QWidget {
 public:
  SplashScreen();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace meldora
