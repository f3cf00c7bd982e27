#pragma once

#include <array>
#include <string_view>

namespace meldora {

struct TableSize {
  std::string_view name;        // "640x480"
  int windowWidth;
  int windowHeight;
  int cardWidth;
  int cardHeight;
  std::string_view imageSuffix;
  std::string_view optionCaption;
};

inline constexpr std::array<TableSize, 4> kTableSizes = {{
    {"640x480", 640, 480, 42, 65, "640", "&640 x 480"},
    {"800x600", 800, 600, 53, 81, "800", "&800 x 600"},
    {"1024x768", 1024, 768, 67, 104, "1024", "&1024 x 768"},
    {"1280x1024", 1280, 1024, 67, 104, "1024", "1&280 x 1024"},
}};

inline constexpr int kLeftMargin = 3;
inline constexpr int kOpponentHandY = 5;

struct TableGeometry {
  int resolution = 0;
  int cardWidth = 42;
  int cardHeight = 65;
  int windowWidth = 640;
  int windowHeight = 480;
  int leftMargin = kLeftMargin;
  int columnStep = 45;
  int midLine = 202;
  int stockY = 135;
  int discardY = 204;
  int humanMeldY = 196;
  int opponentMeldY = 146;
  int humanHandY = 323;

  int ColumnX(int column) const { return leftMargin + column * columnStep; }
  int ColumnOf(int x) const { return (x - leftMargin) / columnStep; }
};

// The layout of one table size; clientWidth is the width the table is drawn in
// (the window width, unless a saved game was written at another size).
TableGeometry ComputeTableGeometry(int resolution, int clientWidth);
inline TableGeometry ComputeTableGeometry(int resolution) {
  return ComputeTableGeometry(resolution, kTableSizes[resolution].windowWidth);
}

}  // namespace meldora
