// Figures for the rules engine: a deal, a meld check, a hand's score.
#include <benchmark/benchmark.h>

#include "core/players/strategy.h"
#include "core/rules/game.h"

namespace meldora {
namespace {

// A dealt hand in which the human has laid a few melds.
struct MeldedTable {
  Host host;
  Random random{7};
  Game game{host, random, PlayComputerTurn};

  MeldedTable() {
    GameState& s = game.state;
    s.options.level = kScriptedLevel;
    s.humanStartsNext = true;
    DealHand(game, false);
    s.hasDrawn = true;
    // Lay every rank the hand holds three of.
    Recount(s);
    for (int rank = kRankFour; rank < kColumns; ++rank) {
      if (s.handCount[kHuman][rank] < 3) continue;
      for (int i = s.humanHand.count - 1; i >= 0; --i) {
        Card card = s.humanHand.cards[i];
        if (card.rank != rank) continue;
        RemoveCardAt(s.humanHand, +1, i, false, rank);
        PlaceInColumn(s.humanMelds, true, false, card);
        PushCard(s.humanMelds, card);
      }
    }
  }
};

void BM_DealHand(benchmark::State& state) {
  Host host;
  Random random(1);
  Game game(host, random, PlayComputerTurn);
  game.state.options.level = kScriptedLevel;
  for (auto _ : state) {
    game.state.humanStartsNext = true;
    DealHand(game, false);
    benchmark::DoNotOptimize(game.state.stock.count);
  }
}
BENCHMARK(BM_DealHand);

void BM_MeldsValid(benchmark::State& state) {
  MeldedTable table;
  for (auto _ : state) benchmark::DoNotOptimize(MeldsValid(table.game.state, 0));
}
BENCHMARK(BM_MeldsValid);

void BM_ScoreHand(benchmark::State& state) {
  MeldedTable table;
  table.game.state.wentOut = WentOut::Nobody;
  for (auto _ : state) benchmark::DoNotOptimize(ComputeHandScores(table.game.state));
}
BENCHMARK(BM_ScoreHand);

}  // namespace
}  // namespace meldora
