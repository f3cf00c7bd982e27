/*
 * Builds the frameless, always-on-top tool window that shows one bold, boxed, centred line of
 * text; it appears without taking activation.
 */
#include "app/table/whose_turn.h"

#include <QLabel>
#include <QVBoxLayout>

namespace meldora {

WhoseTurnWindow::WhoseTurnWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("fmWhoseTurn");
  // The active window keeps the keyboard while this one shows.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setStyleSheet("WhoseTurnWindow, QLabel { background: #ffffe0; } ");
  auto* label = new QLabel(text, this);
  label->setObjectName("lbWhoseTurn");
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setMargin(18);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
}

}  // namespace meldora
