// Figures for the search player: one decision at a budget of nodes, and the
// playouts (hands played out) it is made of.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/players/search/review.h"
#include "core/players/search/search_player.h"
#include "core/players/selfplay.h"

namespace meldora {
namespace {

struct Decision {
  GameState state;
  bool doneMelding = false;
};

// Plays the human's seat with a small search and keeps every decision that
// has more than one candidate.
class DecisionRecorder : public HumanPlacePlayer {
 public:
  explicit DecisionRecorder(std::vector<Decision>& decisions) : decisions_(decisions), player_(Settings(), 1) {}
  void NewGame(std::uint64_t seed) override { player_.NewGame(seed); }
  void PlayTurn(Game& g) override {
    bool doneMelding = false;
    while (!TurnOver(g.state)) {
      const std::optional<SeatMove> move = player_.Decide(g.state, doneMelding);
      if (!move) return;
      if (player_.LastReport().candidates > 1) decisions_.push_back({g.state, doneMelding});
      if (move->kind == MoveKind::DoneMelding) doneMelding = true;
      else PlayMove(g, *move);
    }
  }

 private:
  static SearchSettings Settings() {
    SearchSettings settings;
    settings.budget.nodes = 16;
    return settings;
  }
  std::vector<Decision>& decisions_;
  SearchPlayer player_;
};

const std::vector<Decision>& Decisions() {
  static const std::vector<Decision> decisions = [] {
    std::vector<Decision> recorded;
    DecisionRecorder recorder(recorded);
    SelfPlaySetup setup;
    setup.levels = {kSearchLevel, kExpert};
    setup.humanPlace[0] = &recorder;
    for (std::uint64_t seed = 1; recorded.size() < 100; ++seed) {
      SelfPlayTable table(setup, seed);
      table.DealHand();
      while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) table.PlayTurn();
    }
    return recorded;
  }();
  return decisions;
}

// One decision of the search player with a budget of nodes; the counter is
// nodes (playouts) per second.
void BM_SearchDecision(benchmark::State& state) {
  const std::vector<Decision>& decisions = Decisions();
  SearchSettings settings;
  settings.budget.nodes = static_cast<int>(state.range(0));
  SearchPlayer player(settings, 1);
  size_t next = 0;
  std::int64_t nodes = 0;
  for (auto _ : state) {
    const Decision& d = decisions[next];
    next = (next + 1) % decisions.size();
    benchmark::DoNotOptimize(player.Decide(d.state, d.doneMelding));
    nodes += player.LastReport().playouts;
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchDecision)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The playouts alone: the hand played out from a decision, after its first
// candidate move; the counter is hands per second.
void BM_SearchPlayout(benchmark::State& state) {
  const std::vector<Decision>& decisions = Decisions();
  std::vector<SeatMove> firstMoves;
  for (const Decision& d : decisions) firstMoves.push_back(CandidateMoves(d.state, d.doneMelding).front());
  Playout playout(PlayoutLevels{});
  size_t next = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(playout.Run(decisions[next].state, firstMoves[next], ++seed));
    next = (next + 1) % decisions.size();
  }
  state.counters["hands/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchPlayout);

// A hand review: twelve decisions of a hand, each weighed at a hint's
// budget (the driver's default, 2000 nodes). The move played is the first
// candidate, seldom the search's own, so that both moves are played out as
// in most decisions of a person; the counter is decisions per second.
void BM_ReviewHand(benchmark::State& state) {
  constexpr size_t kDecisionsPerHand = 12;
  const std::vector<Decision>& decisions = Decisions();
  std::vector<SeatDecision> hand;
  for (size_t i = 0; i < kDecisionsPerHand; ++i) {
    const Decision& d = decisions[i];
    hand.push_back({d.state, CandidateMoves(d.state, d.doneMelding).front(), d.doneMelding});
  }
  ReviewSettings settings;
  settings.nodes = static_cast<int>(state.range(0));
  settings.seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(ReviewHand(hand, settings));
  state.counters["decisions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDecisionsPerHand), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReviewHand)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace meldora
