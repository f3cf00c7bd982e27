/*
 * A fixed-size borderless splash window, drawn entirely in paintEvent: dark green fill, a faint
 * inset frame, the SVG icon and the title, with the version label as a child widget on top.
 */
#include "app/dialogs/splash.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace meldora {

SplashScreen::SplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("fmSplash");
  setFixedSize(229, 141);
  auto* version = new QLabel(tr("Version 5.0"), this);
  version->setObjectName("lbVersion");
  version->setStyleSheet("color: white;");
  version->setGeometry(0, 112, 229, 20);
  version->setAlignment(Qt::AlignCenter);
}

void SplashScreen::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 100, 0));
  p.setPen(QColor(255, 255, 255, 90));
  // The frame starts 3 px inside each edge. It ends 4 px in on the right and bottom because
  // drawRect with a 1 px pen covers one pixel beyond the rectangle.
  p.drawRect(rect().adjusted(3, 3, -4, -4));
  QSvgRenderer(QString(":/icons/meldora.svg")).render(&p, QRectF(16, 30, 56, 56));
  QFont title = font();
  title.setPixelSize(28);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(80, 30, 145, 56), Qt::AlignLeft | Qt::AlignVCenter, "Meldora");
}

}  // namespace meldora
