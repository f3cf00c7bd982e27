/*
 * Builds the status bar's row of six labels at their form widths and drives panel 0's error style.
 * ShowError beeps, turns panel 0 red and bold, and starts a single-shot 600 ms timer whose timeout
 * brings back the normal style. ShowMessage stops that timer and brings back the normal style at
 * once. In both cases the text stays until it is replaced.
 */
#include "status_panels.h"

#include <QApplication>
#include <QHBoxLayout>

namespace meldora {

namespace {

constexpr int kLobbyPanel = 1;
constexpr int kFixedPanelsWidth = 172;

}  // namespace

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  for (int i = 0; i < kPanels; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QString("panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedWidth(kFormWidths[i]);
    panel->setTextFormat(Qt::PlainText);
    // Panel 0 stays left-aligned; the number panels are right-aligned.
    if (i > 0) panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(panel);
    panels_[i] = panel;
  }
  panels_[kLobbyPanel]->setText("Lobby Active");
  // The stretch takes the remaining width, so the panels keep their fixed widths.
  layout->addStretch();
  tmLED_.setSingleShot(true);
  tmLED_.setInterval(600);
  // The timeout ends only the style; the error text stays.
  tmLED_.callOnTimeout([this] { SetErrorStyle(false); });
}

void StatusPanels::SizePanels(int statusBarWidth) {
  panels_[kLobbyPanel]->hide();
  // An 800-pixel bar gives panel 0 628 pixels; a bar narrower than 172 gives it 0.
  panels_[0]->setFixedWidth(std::max(0, statusBarWidth - kFixedPanelsWidth));
}

void StatusPanels::SetText(int panel, const QString& text) {
  // Repeating the same text leaves the label untouched.
  if (panels_[panel]->text() != text) panels_[panel]->setText(text);
}

void StatusPanels::SetErrorStyle(bool error) {
  QPalette palette = panels_[0]->palette();
  // The normal colour is the application palette's text colour, not one saved before the error.
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  panels_[0]->setPalette(palette);
  QFont font = panels_[0]->font();
  font.setBold(error);
  panels_[0]->setFont(font);
}

void StatusPanels::ShowError(const QString& text) {
  QApplication::beep();
  SetErrorStyle(true);
  SetText(0, text);
  // start restarts a running timer, so each error gets a full 600 ms.
  tmLED_.start();
}

void StatusPanels::ShowMessage(const QString& text) {
  tmLED_.stop();
  SetErrorStyle(false);
  SetText(0, text);
}

}  // namespace meldora
