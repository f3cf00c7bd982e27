/*
 * Stores, loads and draws the card backs of the two packs. Each back is a colour, one of the
 * built-in pattern drawings, or a picture file, and the settings keep one value per pack and kind
 * under keys numbered by pack. DrawCardBack draws the chosen kind and falls back to the colour
 * when a picture file cannot be drawn.
 */
#include "app/table/card_back.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

#include "store/settings_store.h"

namespace meldora {

namespace {

// Numbered("Type", 1) gives Cardback\Type1.
std::string Numbered(const char* value, int deck) { return std::string("Cardback\\") + value + std::to_string(deck); }

bool IsDrawing(const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toLower();
  return suffix == "svg" || suffix == "svgz";
}

// The whole area, outlined in black, with corners a quarter of a 6 x 6 ellipse.
void DrawColorBack(QPainter& p, const QRectF& area, const QColor& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  // The half-pixel inset keeps the one-pixel outline inside the area instead of half cut off at
  // its edges.
  p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.restore();
}

bool DrawPicture(QPainter& p, const QRectF& area, const QString& file) {
  if (file.isEmpty()) return false;
  if (IsDrawing(file)) {
    QSvgRenderer drawing(file);
    if (!drawing.isValid()) return false;
    drawing.render(&p, area);
    return true;
  }
  QImageReader reader(file);
  const QImage picture = reader.read();
  if (picture.isNull()) return false;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(area, picture);
  p.restore();
  return true;
}

}  // namespace

// Red is the low byte: a stored 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
// StoredFromColor packs the bytes back the same way.
QColor ColorFromStored(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int StoredFromColor(const QColor& color) { return color.red() | color.green() << 8 | color.blue() << 16; }

QString PatternResource(int pattern) {
  // Out-of-range numbers are clamped: 12 gives shell.svg and -1 gives beach.svg.
  return QString(":/backs/%1.svg").arg(kBackPatternNames[std::clamp(pattern, 0, kBackPatterns - 1)]);
}

CardBacks LoadCardBacks(const SettingsStore& store) {
  CardBacks backs;
  for (int deck = 0; deck < 2; ++deck) {
    CardBack& back = backs[deck];
    back.kind = store.ReadSettingInt(Numbered("Type", deck));
    back.color = store.ReadSettingInt(Numbered("Color", deck));
    back.pattern = store.ReadSettingInt(Numbered("Pattern", deck));
    back.fileName = QString::fromStdString(store.ReadSettingString(Numbered("Filename", deck)));
  }
  return backs;
}

void SaveCardBacks(SettingsStore& store, const CardBacks& backs) {
  std::vector<std::pair<std::string, RegValue>> values;
  for (int deck = 0; deck < 2; ++deck) {
    const CardBack& back = backs[deck];
    values.emplace_back(Numbered("Type", deck), RegValue::Dword(back.kind));
    // Only the value that the kind uses is written; the other values keep what was stored before.
    switch (back.kind) {
      case CardBack::kPattern:
        values.emplace_back(Numbered("Pattern", deck), RegValue::Dword(back.pattern));
        break;
      case CardBack::kBitmapFile:
        values.emplace_back(Numbered("Filename", deck), RegValue::Sz(back.fileName.toStdString()));
        break;
      default:
        values.emplace_back(Numbered("Color", deck), RegValue::Dword(back.color));
        break;
    }
  }
  store.WriteValues(values);
}

bool IsPicture(const QString& file) {
  if (IsDrawing(file)) return QSvgRenderer(file).isValid();
  QImageReader reader(file);
  // canRead only looks at the header; reading the whole image also rejects files that are damaged
  // past it.
  return reader.canRead() && !reader.read().isNull();
}

void DrawCardBack(QPainter& p, const QRectF& area, const CardBack& back) {
  switch (back.kind) {
    case CardBack::kPattern: {
      QSvgRenderer pattern(PatternResource(back.pattern));
      pattern.render(&p, area);
      return;
    }
    case CardBack::kBitmapFile:
      if (DrawPicture(p, area, back.fileName)) return;
      break;
    default:
      break;
  }
  // Reached for the colour kind, any unknown kind, and a picture file that could not be drawn.
  DrawColorBack(p, area, ColorFromStored(back.color));
}

}  // namespace meldora
