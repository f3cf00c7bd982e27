#include "font_settings.h"

#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <cmath>

#include "table_settings.h"

namespace meldora {

namespace {

// At 96 pixels per inch, 14 points give lround(18.67) = 19 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

QStringList Families(const std::string& name) {
  const QString face = QString::fromStdString(name);
  if (face == "MS Sans Serif" || face == "Arial" || face == "Tahoma")
    return {face, "Liberation Sans", "DejaVu Sans"};
  if (face == "Courier New" || face == "Courier") return {face, "Liberation Mono", "DejaVu Sans Mono"};
  if (face == "Times New Roman") return {face, "Liberation Serif", "DejaVu Serif"};
  return {face};
}

}  // namespace

QFont FontFromSpec(const FontSpec& spec) {
  QFont font;
  font.setFamilies(Families(spec.name));
  font.setStyleHint(spec.pitch == 2 ? QFont::Monospace : QFont::SansSerif);
  // The size wins over the height, as it does when the font is read.
  const int pixels = spec.size > 0 ? static_cast<int>(std::lround(spec.size * kPixelsPerPoint)) : -spec.height;
  // At least 1 pixel, because QFont ignores pixel sizes below 1.
  font.setPixelSize(std::max(1, pixels));
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeOut);
  return font;
}

FontSpec SpecFromFont(const QFont& font, const QColor& color) {
  FontSpec spec;
  spec.color = StoredFromColor(color);
  // Height and size both come from the resolved pixel size: 19 pixels give height -19 and size
  // lround(14.25) = 14.
  const int pixels = QFontInfo(font).pixelSize();
  spec.height = -pixels;
  spec.name = font.family().toStdString();
  // Only 2 (fixed) or 0 (default) come back; 1 is never produced.
  spec.pitch = font.fixedPitch() ? 2 : 0;
  spec.size = static_cast<int>(std::lround(pixels / kPixelsPerPoint));
  spec.bold = font.bold();
  spec.italic = font.italic();
  spec.underline = font.underline();
  spec.strikeOut = font.strikeOut();
  return spec;
}

void ApplyFont(QWidget* control, const FontSpec& spec) {
  control->setFont(FontFromSpec(spec));
  QPalette palette = control->palette();
  palette.setColor(QPalette::Text, ColorFromStored(spec.color));
  control->setPalette(palette);
}

}  // namespace meldora
