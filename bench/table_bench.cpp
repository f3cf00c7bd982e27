// Figures for the table window: painting the whole table, and rendering the
// card images of one table size from the SVG deck.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/dialogs/form_helpers.h"
#include "app/table/card_images.h"
#include "app/table/table_painter.h"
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

void BM_PaintTable(benchmark::State& state) {
  EnsureApplication();
  const int resolution = static_cast<int>(state.range(0));
  PaintedTable table(resolution);
  const TableGeometry& g = table.game.state.geometry;
  CardImages images;
  images.Load(QSize(g.cardWidth, g.cardHeight), 1.0, CardBacks{});
  const TableFonts fonts(g);
  QImage target(g.windowWidth, g.windowHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(target.rect(), QColor(0, 128, 0));
    PaintTable(p, TableScene{table.game.state, images, fonts, QColor(0, 128, 0), std::nullopt});
  }
  state.SetLabel(std::string(kTableSizes[resolution].name));
}
BENCHMARK(BM_PaintTable)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Every face and both backs rendered anew, as at the first start at a size.
void BM_LoadCardImages(benchmark::State& state) {
  EnsureApplication();
  const int resolution = static_cast<int>(state.range(0));
  const TableSize& size = kTableSizes[resolution];
  CardImages images;
  CardBacks backs;
  backs[1].kind = CardBack::kPattern;
  for (auto _ : state) {
    images.ClearCache();
    images.Load(QSize(size.cardWidth, size.cardHeight), 1.0, backs);
  }
  state.SetLabel(std::string(size.name));
}
BENCHMARK(BM_LoadCardImages)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace meldora
