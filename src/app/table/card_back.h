#pragma once

#include <QColor>
#include <QString>

#include <array>

class QPainter;
class QRectF;

namespace meldora {

class SettingsStore;

// Colours are stored as 0x00BBGGRR.
QColor ColorFromStored(int bgr);
int StoredFromColor(const QColor& color);

// The back of one pack.
struct CardBack {
  enum Kind : int { kColor = 0, kPattern = 1, kBitmapFile = 2 };
  int kind = kColor;
  int color = 128;  // 0x00BBGGRR
  int pattern = 0;
  QString fileName;
  bool operator==(const CardBack&) const = default;
};
using CardBacks = std::array<CardBack, 2>;

inline constexpr int kBackPatterns = 10;
inline constexpr std::array<const char*, kBackPatterns> kBackPatternNames = {
    "beach", "fish1", "fish2", "leaves1", "leaves2", "pattern1", "pattern2", "robot", "rose", "shell"};
// The pattern's picture among the program's resources.
QString PatternResource(int pattern);

// "Cardback\Type" + deck and the rest, with the defaults of the settings table.
CardBacks LoadCardBacks(const SettingsStore& store);
// For each pack its kind and the one value that kind uses, in one write.
void SaveCardBacks(SettingsStore& store, const CardBacks& backs);

// A file a back can show: a BMP, PNG or JPEG picture, or an SVG drawing.
bool IsPicture(const QString& file);

// Draws a back over the rectangle: the colour as a card with rounded corners,
// the pattern, or the picture stretched to fit; a picture that cannot be read
// gives the colour back. Safe on any thread.
void DrawCardBack(QPainter& p, const QRectF& area, const CardBack& back);

}  // namespace meldora
