/*
 * Builds the table layout for one table size: card and window sizes come from kTableSizes, and the
 * column step and row heights are derived from them.
 */
#include "core/rules/geometry.h"

namespace meldora {

TableGeometry ComputeTableGeometry(int resolution, int clientWidth) {
  const TableSize& size = kTableSizes[resolution];
  TableGeometry g;
  g.resolution = resolution;
  g.cardWidth = size.cardWidth;
  g.cardHeight = size.cardHeight;
  g.windowWidth = size.windowWidth;
  g.windowHeight = size.windowHeight;
  // The width left beside 14 cards is split evenly between the columns. At 640 wide with 42-pixel
  // cards: (640 - 588) / 14 = 3, plus 42, gives 45.
  g.columnStep = (clientWidth - 14 * g.cardWidth) / 14 + g.cardWidth;
  // Every row is placed relative to this line. At 480 high it is 202.
  g.midLine = g.windowHeight / 2 - 38;
  g.stockY = g.midLine - g.cardHeight - 2;
  g.discardY = g.midLine + 2;
  g.humanMeldY = g.midLine - 6;
  g.opponentMeldY = g.midLine - g.cardHeight + 9;
  g.humanHandY = g.midLine + g.cardHeight + 56;
  return g;
}

}  // namespace meldora
