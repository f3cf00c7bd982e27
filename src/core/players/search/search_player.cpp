#include "core/players/search/search_player.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "core/players/search/determinize.h"

namespace meldora {

namespace {

using Clock = std::chrono::steady_clock;

// Decisions in one turn at most: every one lays a card or ends the turn.
constexpr int kMostDecisionsPerTurn = 120;

int HalvingsToOne(size_t n) {
  int rounds = 0;
  for (; n > 1; n = (n + 1) / 2) ++rounds;
  return rounds;
}

// What is left of a budget of playouts or of time.
class Allowance {
 public:
  explicit Allowance(const SearchBudget& budget)
      : byPlayouts_(budget.nodes > 0), playoutsLeft_(budget.nodes),
        deadline_(Clock::now() + std::chrono::milliseconds(budget.milliseconds)) {}

  // The share of what is left for a stage when `stages` stages remain.
  Allowance Share(int stages) const {
    Allowance share = *this;
    if (byPlayouts_) share.playoutsLeft_ = playoutsLeft_ / stages;
    else share.deadline_ = Clock::now() + (deadline_ - Clock::now()) / stages;
    return share;
  }
  bool Left() const { return byPlayouts_ ? playoutsLeft_ > 0 : Clock::now() < deadline_; }
  void Spend(int playouts) { playoutsLeft_ -= playouts; }

 private:
  bool byPlayouts_;
  int playoutsLeft_;
  Clock::time_point deadline_;
};

}  // namespace

SearchPlayer::SearchPlayer(const SearchSettings& settings, std::uint64_t seed)
    : settings_(settings), random_(seed), playout_(settings.levels) {}

void SearchPlayer::NewGame(std::uint64_t seed) { random_.Seed(seed); }

// Successive halving on common deals: in each stage every candidate still in
// play is played out on the same fresh deals with the same random draws,
// then the weaker half is dropped, until one is left.
SeatMove SearchPlayer::Weigh(const GameState& firstDeal, Determinizer& deals, const std::vector<SeatMove>& moves) {
  std::vector<double> value(moves.size(), 0.0);
  std::vector<size_t> alive(moves.size());
  std::iota(alive.begin(), alive.end(), size_t{0});
  Allowance allowance(settings_.budget);
  GameState deal = firstDeal;
  bool firstRound = true;
  const auto cancelled = [&] { return settings_.cancel && settings_.cancel->load(); };
  while (alive.size() > 1) {
    Allowance stage = allowance.Share(HalvingsToOne(alive.size()));
    do {
      if (!firstRound) deals.Deal(random_, deal);
      firstRound = false;
      const std::uint64_t seed = DrawSeed(random_);
      for (size_t i : alive) value[i] += playout_.Run(deal, moves[i], seed);
      const int played = static_cast<int>(alive.size());
      stage.Spend(played);
      allowance.Spend(played);
      report_.playouts += played;
    } while (stage.Left() && !cancelled());
    std::stable_sort(alive.begin(), alive.end(), [&](size_t a, size_t b) { return value[a] > value[b]; });
    alive.resize((alive.size() + 1) / 2);
    if (cancelled()) break;
  }
  return moves[alive.front()];
}

template <typename Candidates>
std::optional<SeatMove> SearchPlayer::Choose(const GameState& view, Candidates candidates) {
  report_ = SearchReport{};
  Determinizer deals(view, settings_.levels.opponent);
  // The candidates are found on a deal, never on the cards the seat cannot see.
  GameState firstDeal;
  deals.Deal(random_, firstDeal);
  const std::vector<SeatMove> moves = candidates(firstDeal);
  report_.candidates = static_cast<int>(moves.size());
  if (moves.empty()) return std::nullopt;
  if (moves.size() == 1) return moves.front();
  return Weigh(firstDeal, deals, moves);
}

std::optional<SeatMove> SearchPlayer::Decide(const GameState& view, bool doneMelding) {
  if (StageOf(view, doneMelding) == TurnStage::Over) return std::nullopt;
  return Choose(view, [&](const GameState& deal) { return CandidateMoves(deal, doneMelding); });
}

std::optional<SeatMove> SearchPlayer::Suggest(const GameState& view) {
  if (StageOf(view, false) == TurnStage::Over) return std::nullopt;
  return Choose(view, [](const GameState& deal) {
    std::vector<SeatMove> moves = CandidateMoves(deal, false);
    const auto done = std::find_if(moves.begin(), moves.end(), [](const SeatMove& m) { return m.kind == MoveKind::DoneMelding; });
    if (done == moves.end()) return moves;
    moves.erase(done);
    const std::vector<SeatMove> discards = CandidateMoves(deal, true);
    moves.insert(moves.end(), discards.begin(), discards.end());
    return moves;
  });
}

void SearchPlayer::PlayTurn(Game& g) {
  bool doneMelding = false;
  for (int decisions = 0; !TurnOver(g.state) && decisions < kMostDecisionsPerTurn; ++decisions) {
    const std::optional<SeatMove> move = Decide(g.state, doneMelding);
    if (!move) break;
    if (move->kind == MoveKind::DoneMelding) doneMelding = true;
    else PlayMove(g, *move);
  }
}

}  // namespace meldora
