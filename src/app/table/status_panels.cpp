#include "app/table/status_panels.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>

namespace meldora {

namespace {

constexpr int kLobbyPanel = 1;
// Room between a panel's frame and its text.
constexpr int kIndent = 3;

// The widest text of each panel after the first. Totals may run to five digits
// and be negative; the meld points with the minimum get as much room.
constexpr std::array<const char*, StatusPanels::kPanels> kWidestTexts = {
    "", "Lobby Active", "-88888 (888)", "-88888", "-88888", "-88888"};

constexpr std::array<const char*, StatusPanels::kPanels> kToolTips = {
    "",
    "",
    "Your meld points this hand (in brackets: the minimum your first meld must reach)",
    "Your opponent's meld points this hand",
    "Your total score",
    "Your opponent's total score",
};

}  // namespace

// Panel 0: a text too long for the panel ends in "…" and is whole in the tooltip.
class MessagePanel : public QLabel {
 public:
  MessagePanel() {
    // The panel gets whatever room the figures leave, however long its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  void SetMessage(const QString& text) {
    if (text == message_) return;
    message_ = text;
    Elide();
  }
  const QString& Message() const { return message_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // The error style is bold, and so wider.
    if (event->type() == QEvent::FontChange) Elide();
  }

 private:
  void Elide() {
    const int room = contentsRect().width() - 2 * indent();
    const QString shown = fontMetrics().elidedText(message_, Qt::ElideRight, std::max(0, room));
    if (text() != shown) setText(shown);
    setToolTip(shown == message_ ? QString() : message_);
  }

  QString message_;
};

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent), message_(new MessagePanel) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  for (int i = 0; i < kPanels; ++i) {
    QLabel* panel = i == 0 ? message_ : new QLabel;
    panel->setObjectName(QString("panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setIndent(kIndent);
    panel->setToolTip(kToolTips[i]);
    if (i > 0) panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(panel, i == 0 ? 1 : 0);
    panels_[i] = panel;
  }
  // Network play shows the lobby panel; it then takes its room from panel 0.
  panels_[kLobbyPanel]->setText(tr("Lobby Active"));
  panels_[kLobbyPanel]->hide();
  SizeFigurePanels();
  ledTimer_.setSingleShot(true);
  ledTimer_.setInterval(600);
  ledTimer_.callOnTimeout([this] { SetErrorStyle(false); });
}

void StatusPanels::SizeFigurePanels() {
  for (int i = 1; i < kPanels; ++i) {
    QLabel* panel = panels_[i];
    const int text = panel->fontMetrics().horizontalAdvance(kWidestTexts[i]);
    panel->setFixedWidth(text + 2 * (kIndent + panel->frameWidth() + 1));
  }
}

// The bar's font reaches the panels once they are in the status bar.
void StatusPanels::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) SizeFigurePanels();
}

void StatusPanels::ShowLobbyActive(bool shown) { panels_[kLobbyPanel]->setVisible(shown); }

void StatusPanels::SetText(int panel, const QString& text) {
  if (panel == 0) message_->SetMessage(text);
  else if (panels_[panel]->text() != text) panels_[panel]->setText(text);
}

QString StatusPanels::Text(int panel) const { return panel == 0 ? message_->Message() : panels_[panel]->text(); }

void StatusPanels::SetErrorStyle(bool error) {
  QPalette palette = message_->palette();
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  message_->setPalette(palette);
  QFont font = message_->font();
  font.setBold(error);
  message_->setFont(font);
}

void StatusPanels::ShowError(const QString& text) {
  QApplication::beep();
  SetErrorStyle(true);
  SetText(0, text);
  ledTimer_.start();
}

void StatusPanels::ShowMessage(const QString& text) {
  ledTimer_.stop();
  SetErrorStyle(false);
  SetText(0, text);
}

}  // namespace meldora
