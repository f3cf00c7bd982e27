#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>

#include <optional>

#include "core/rules/game_state.h"

class QPainter;

namespace meldora {

class CardImages;

// Text colour of the pile counts: the background's hue and saturation, black
// on a light table and white on a dark one.
QColor CountsColor(const QColor& background);

// Fonts of the table, sized for one card width.
struct TableFonts {
  explicit TableFonts(const TableGeometry& geometry);
  QFont counts;    // pile counts and the pile box
  QFont captions;  // canasta captions
};

// A card in flight or blinking: drawn on top at its place, and not at the
// place the engine has already put it until the flight ends.
struct CardOverlay {
  Card card;
  QPoint at;
  QPoint target;
  bool darkened = false;
};

struct TableScene {
  const GameState& state;
  const CardImages& images;
  const TableFonts& fonts;
  QColor background;
  std::optional<CardOverlay> overlay;
};

// The table without the status bar: every pile from the cards' own positions,
// the pile box, the pile counts and the canasta captions. The state's tallies
// (Recount) must be current.
void PaintTable(QPainter& p, const TableScene& scene);

}  // namespace meldora
