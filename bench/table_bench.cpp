// Figures for the table window: painting the whole table at a scale, and
// rendering the card images of one table size and scale from the SVG deck.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/dialogs/form_helpers.h"
#include "app/table/card_images.h"
#include "app/table/table_painter.h"
#include "app/table/table_widget.h"
#include "core/players/strategy.h"
#include "core/rules/game.h"

namespace meldora {
namespace {

// Painting needs a GUI application; the benchmarks need no screen.
void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "meldora-bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  RegisterResources();
}

// A dealt hand with every rank of three laid out, one canasta and the pile fanned.
struct PaintedTable {
  Host host;
  Random random{11};
  Game game{host, random, PlayComputerTurn};

  explicit PaintedTable(int resolution) {
    GameState& s = game.state;
    s.options.level = kScriptedLevel;
    s.geometry = ComputeTableGeometry(resolution);
    s.humanStartsNext = true;
    DealHand(game, false);
    s.humanMeldInfo.canastaKind[kRankAce] = kNatural;
    s.humanMeldInfo.naturalCount[kRankAce] = 7;
    s.opponentMeldInfo.canastaKind[kRankKing] = kMixed;
    s.opponentMeldInfo.naturalCount[kRankKing] = 5;
    Recount(s);
  }
};

// The whole table painted into an area of device pixels as the table widget
// paints it: one scale, centred, with the card images rendered at that scale.
void PaintInto(benchmark::State& state, int resolution, QSize area) {
  EnsureApplication();
  PaintedTable table(resolution);
  const TableGeometry& g = table.game.state.geometry;
  const QTransform transform = FitTableTransform(QSize(g.windowWidth, g.windowHeight), area);
  CardImages images;
  images.Load(QSize(g.cardWidth, g.cardHeight), transform.m11(), CardBacks{});
  const TableFonts fonts(g);
  QImage target(area, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(target.rect(), QColor(0, 128, 0));
    p.setTransform(transform);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintTable(p, TableScene{table.game.state, images, fonts, QColor(0, 128, 0), std::nullopt});
  }
  state.SetLabel(QString("%1 in %2x%3").arg(kTableSizes[resolution].name.data()).arg(area.width()).arg(area.height()).toStdString());
}

// Each table size at scale 1, 1.5 and 2 (arguments: size, scale in percent).
void BM_PaintTable(benchmark::State& state) {
  const int resolution = static_cast<int>(state.range(0));
  const qreal scale = static_cast<qreal>(state.range(1)) / 100;
  const TableSize& size = kTableSizes[resolution];
  PaintInto(state, resolution, QSize(static_cast<int>(std::lround(size.windowWidth * scale)),
                                     static_cast<int>(std::lround(size.windowHeight * scale))));
}
BENCHMARK(BM_PaintTable)->ArgsProduct({{0, 1, 2, 3}, {100, 150, 200}})->Unit(benchmark::kMillisecond);

// Each table size filling a 2560x1600 screen: the goal is 2 ms a frame.
void BM_PaintTableAt2560x1600(benchmark::State& state) {
  PaintInto(state, static_cast<int>(state.range(0)), QSize(2560, 1600));
}
BENCHMARK(BM_PaintTableAt2560x1600)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Every face and both backs rendered anew, as at the first start at a size or
// after a resize (arguments: size, scale in percent). The rendering runs off
// the GUI thread: the counter is the longest the GUI thread went without
// handling a 5 ms timer meanwhile, the longest a frame would wait.
void BM_LoadCardImages(benchmark::State& state) {
  EnsureApplication();
  const int resolution = static_cast<int>(state.range(0));
  const qreal scale = static_cast<qreal>(state.range(1)) / 100;
  const TableSize& size = kTableSizes[resolution];
  CardImages images;
  CardBacks backs;
  backs[1].kind = CardBack::kPattern;
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticks;
  ticks.setInterval(5);
  ticks.callOnTimeout([&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  for (auto _ : state) {
    images.ClearCache();
    sinceTick.start();
    ticks.start();
    images.Load(QSize(size.cardWidth, size.cardHeight), scale, backs);
    ticks.stop();
    longestGap = std::max(longestGap, sinceTick.elapsed());
  }
  state.counters["longest_gui_gap_ms"] = static_cast<double>(longestGap);
  state.SetLabel(QString("%1 at %2").arg(size.name.data()).arg(scale).toStdString());
}
BENCHMARK(BM_LoadCardImages)->ArgsProduct({{0, 1, 2, 3}, {100, 150, 200}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace meldora
