// Where the window goes on the screens players have: the table size and the
// window's frame from a fake screen geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/table/window_fit.h"
#include "core/rules/geometry.h"

namespace meldora::testing {

namespace {

// A window manager's frame with a title bar, a menu bar and a status bar.
const WindowChrome kChrome{QMargins(4, 30, 4, 4), 22, 22};

}  // namespace

// One case a screen the table used not to fit: the largest table size that
// fits whole, the whole window inside the available area, and the table area
// scaled down where not even the smallest size fits.
TEST(WindowFit, EveryScreenShowsTheWholeWindow) {
  struct Case {
    const char* screen;
    std::vector<QRect> available;  // device-independent pixels, less the desktop's panels
    std::string storedSize;        // what "Settings\\Resolution" asks for
    QPoint storedTopLeft;
    int resolution;
    QSize tableArea;
  };
  const std::vector<Case> cases = {
      // The largest table is 1280x1024 and 1024x768 is too high with the bars: 800x600.
      {"1366x768", {{0, 0, 1366, 728}}, "1280x1024", {0, 0}, 1, {800, 600}},
      // After a size change to 1024x768 the window moves up until its bottom is on the screen.
      {"1366x768, low on the screen", {{0, 0, 1366, 728}}, "1024x768", {200, 300}, 1, {800, 600}},
      // 1280x720 device-independent pixels with a 32-pixel panel.
      {"1920x1080 at 150 %", {{0, 0, 1280, 688}}, "1280x1024", {0, 0}, 1, {800, 600}},
      // 1280x1024 runs 4 px past the bottom with the bars alone.
      {"1920x1080 at 100 %", {{0, 0, 1920, 1040}}, "1280x1024", {0, 0}, 2, {1024, 768}},
      // Even 640x480 is too high below a 48-pixel panel: the table scales down.
      {"800x600", {{0, 48, 800, 552}}, "800x600", {0, 0}, 0, {640, 474}},
      // The stored place was on a second screen, unplugged since.
      {"1366x768, second screen gone", {{0, 0, 1366, 728}}, "1024x768", {2100, 500}, 1, {800, 600}},
      // ... and plugged in: the window goes back there, at its larger size.
      {"second screen 1920x1080", {{0, 0, 1366, 728}, {1366, 0, 1920, 1040}}, "1024x768", {2100, 100}, 2, {1024, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    int wanted = 0;
    while (std::string(kTableSizes[wanted].name) != c.storedSize) ++wanted;
    const WindowFit fit = FitWindow(wanted, c.storedTopLeft, {}, c.available, kChrome);
    EXPECT_EQ(fit.resolution, c.resolution);
    EXPECT_EQ(fit.tableArea, c.tableArea);
    EXPECT_EQ(fit.frame.size(), c.tableArea + kChrome.Around());
    const QRect area = AvailableAreaAt(c.storedTopLeft, c.available);
    EXPECT_TRUE(area.contains(fit.frame)) << "frame " << fit.frame.x() << "," << fit.frame.y() << " "
                                          << fit.frame.width() << "x" << fit.frame.height();
    EXPECT_EQ(FitResolution(area.size(), kChrome), c.resolution);
  }
}

// A size the player chose is kept where the screen has room for it, and
// shrunk to the room where it has not.
TEST(WindowFit, StoredTableAreaIsKeptOrShrunk) {
  const std::vector<QRect> screen = {{0, 0, 1366, 728}};
  EXPECT_EQ(FitWindow(1, {10, 10}, {1000, 500}, screen, kChrome).tableArea, QSize(1000, 500));
  const WindowFit tooLarge = FitWindow(1, {10, 10}, {1600, 900}, screen, kChrome);
  EXPECT_EQ(tooLarge.tableArea, QSize(1358, 650));
  EXPECT_EQ(tooLarge.frame, QRect(0, 0, 1366, 728));
}

TEST(WindowFit, KeepInsideMovesTheFrameOntoTheArea) {
  const QRect area(0, 28, 1366, 740);
  struct Case {
    QRect frame;
    QRect inside;
  };
  const std::vector<Case> cases = {
      {{100, 60, 808, 678}, {100, 60, 808, 678}},    // already inside
      {{-50, -40, 808, 678}, {0, 28, 808, 678}},      // title bar above the screen, under the top panel
      {{900, 300, 808, 678}, {558, 90, 808, 678}},    // past the right and the bottom edge
      {{0, 0, 1400, 800}, {0, 28, 1366, 740}},        // larger than the area
  };
  for (const Case& c : cases) EXPECT_EQ(KeepInside(c.frame, area), c.inside) << c.frame.x() << "," << c.frame.y();
}

}  // namespace meldora::testing
