/*
 * Converts fonts between the stored settings record and Qt. FontFromStored builds a QFont with
 * look-alike fallback families and a pixel size. StoredFromFont goes the other way, from the pixel
 * size the font actually resolves to. ApplyFont sets a control's font and its text colour from one
 * record.
 */
#include "app/table/font_settings.h"

#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <cmath>

#include "app/table/table_settings.h"

namespace meldora {

namespace {

// Points to pixels at 96 dots per inch: 12 points give lround(12 × 4/3) = 16 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Puts look-alike families after the stored face, so Qt falls back to them where the face is
// missing; any other name is tried alone.
QStringList Families(const std::string& name) {
  const QString face = QString::fromStdString(name);
  if (face == "MS Sans Serif" || face == "Arial" || face == "Tahoma")
    return {face, "Liberation Sans", "DejaVu Sans"};
  if (face == "Courier New" || face == "Courier") return {face, "Liberation Mono", "DejaVu Sans Mono"};
  if (face == "Times New Roman") return {face, "Liberation Serif", "DejaVu Serif"};
  return {face};
}

}  // namespace

QFont FontFromStored(const StoredFont& stored) {
  QFont font;
  font.setFamilies(Families(stored.name));
  font.setStyleHint(stored.pitch == 2 ? QFont::Monospace : QFont::SansSerif);
  // The size wins over the height, as it does when the font is read.
  const int pixels = stored.size > 0 ? static_cast<int>(std::lround(stored.size * kPixelsPerPoint)) : -stored.height;
  // With no positive size the negated height is used, so a height of -13 gives 13 pixels; std::max
  // keeps at least 1 pixel even when size and height are both zero.
  font.setPixelSize(std::max(1, pixels));
  font.setBold(stored.bold);
  font.setItalic(stored.italic);
  font.setUnderline(stored.underline);
  font.setStrikeOut(stored.strikeOut);
  return font;
}

StoredFont StoredFromFont(const QFont& font, const QColor& color) {
  StoredFont stored;
  stored.color = StoredFromColor(color);
  // QFontInfo gives the pixel size the font really resolves to, also for a font set in points;
  // height and size both derive from it, so 16 pixels store height -16 and size 12.
  const int pixels = QFontInfo(font).pixelSize();
  stored.height = -pixels;
  stored.name = font.family().toStdString();
  // Pitch 2 marks a fixed-pitch font, the value FontFromStored reads back as a monospace hint.
  stored.pitch = font.fixedPitch() ? 2 : 0;
  stored.size = static_cast<int>(std::lround(pixels / kPixelsPerPoint));
  stored.bold = font.bold();
  stored.italic = font.italic();
  stored.underline = font.underline();
  stored.strikeOut = font.strikeOut();
  return stored;
}

void ApplyFont(QWidget* control, const StoredFont& stored) {
  control->setFont(FontFromStored(stored));
  QPalette palette = control->palette();
  palette.setColor(QPalette::Text, ColorFromStored(stored.color));
  control->setPalette(palette);
}

}  // namespace meldora
