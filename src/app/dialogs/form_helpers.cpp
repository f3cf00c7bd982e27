/*
 * Helpers the windows share: registering the resources, captioned value rows, buttons that end a
 * dialog with a result, message text, status-bar hints, and sizing and placing windows.
 */
#include "app/dialogs/form_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitMeldoraResources() { Q_INIT_RESOURCE(meldora); }

namespace meldora {

void RegisterResources() { InitMeldoraResources(); }

QLabel* AddValueRow(QGridLayout* grid, int row, const QString& caption, const QString& value,
                    const QString& valueName) {
  auto* captionLabel = new QLabel(caption);
  auto* valueLabel = new QLabel(value);
  valueLabel->setObjectName(valueName);
  valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(captionLabel, row, 0);
  grid->addWidget(valueLabel, row, 1);
  return valueLabel;
}

QPushButton* AddResultButton(QDialog* dialog, const QString& caption, int result, const QString& name) {
  auto* button = new QPushButton(caption, dialog);
  button->setObjectName(name);
  // done(result) closes the dialog and makes exec() return result.
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
  return button;
}

QString MessageLines(const std::string& text) {
  // Two-character pairs are tried before single characters, so "a\r\n\r\nb" becomes "a\n\nb": two
  // breaks, not four.
  static const QRegularExpression lineBreak("\r\n|\n\r|\r|\n");
  return QString::fromStdString(text).replace(lineBreak, "\n");
}

QString LongHint(const QString& hint) {
  // Only the first bar counts: "Deal|Deals a new hand" gives "Deals a new hand", and a hint with
  // no bar is returned whole.
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

void WidenToTitle(QWidget* window) {
  // Window managers draw titles in bold, beside an icon and three buttons.
  constexpr int kTitleBarButtons = 120;
  QFont font = QApplication::font();
  font.setBold(true);
  // A title 200 pixels wide in bold asks for 320 pixels.
  const int title = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
  QLayout* layout = window->layout();
  const QMargins margins = layout->contentsMargins();
  // A spacer of no height: it widens the layout without adding a row.
  layout->addItem(new QSpacerItem(title - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

void CentreOn(QWidget* window, const QWidget* over) {
  // adjustSize first, so that the width and height used are those the window will have.
  window->adjustSize();
  const QRect frame = over->frameGeometry();
  // The other window's frame includes its title bar, so the centre is that of the whole window as
  // it is seen.
  window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace meldora
