// Figures for the computer player: whole hands between two levels, and one
// computer turn on positions taken from such hands.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/players/selfplay.h"
#include "core/players/strategy.h"

namespace meldora {
namespace {

void PlayHand(SelfPlayTable& table) {
  table.DealHand();
  while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) table.PlayTurn();
}

// Whole hands, a new game whenever one ends; the counter is hands per second.
void BM_SelfPlayHand(benchmark::State& state, int first, int second) {
  SelfPlaySetup setup;
  setup.levels = {first, second};
  std::uint64_t seed = 1;
  auto table = std::make_unique<SelfPlayTable>(setup, seed);
  std::int64_t hands = 0;
  for (auto _ : state) {
    if (table->GameOver()) table = std::make_unique<SelfPlayTable>(setup, ++seed);
    PlayHand(*table);
    ++hands;
  }
  state.counters["hands/s"] = benchmark::Counter(static_cast<double>(hands), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_SelfPlayHand, expert_expert, kExpert, kExpert);
BENCHMARK_CAPTURE(BM_SelfPlayHand, expert_advanced, kExpert, kAdvanced);
BENCHMARK_CAPTURE(BM_SelfPlayHand, expert_beginner, kExpert, kBeginner);
BENCHMARK_CAPTURE(BM_SelfPlayHand, advanced_beginner, kAdvanced, kBeginner);
BENCHMARK_CAPTURE(BM_SelfPlayHand, beginner_beginner, kBeginner, kBeginner);

// The state before each turn of a few self-play hands at that level.
std::vector<GameState> TurnPositions(int level) {
  SelfPlaySetup setup;
  setup.levels = {level, level};
  SelfPlayTable table(setup, 7);
  std::vector<GameState> positions;
  while (positions.size() < 200) {
    table.DealHand();
    while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) {
      table.SeatAsOpponent(table.SeatToMove());
      positions.push_back(table.game().state);
      table.PlayTurn();
    }
  }
  return positions;
}

// One decision with no pauses; the time includes copying the position in.
void BM_ComputerTurn(benchmark::State& state, int level) {
  const std::vector<GameState> positions = TurnPositions(level);
  Host host;
  Random random(1);
  Game game(host, random, PlayComputerTurn);
  size_t next = 0;
  for (auto _ : state) {
    game.state = positions[next];
    next = (next + 1) % positions.size();
    PlayComputerTurn(game);
    benchmark::DoNotOptimize(game.state.discardPile.count);
  }
}
BENCHMARK_CAPTURE(BM_ComputerTurn, beginner, kBeginner);
BENCHMARK_CAPTURE(BM_ComputerTurn, advanced, kAdvanced);
BENCHMARK_CAPTURE(BM_ComputerTurn, expert, kExpert);

}  // namespace
}  // namespace meldora
