#include "core/players/search/search_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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

// The lead of one move over another, deal by deal.
class Lead {
 public:
  void Add(double lead) {
    sum_ += lead;
    squares_ += lead * lead;
    ++deals_;
  }
  // The mean lead stands well clear of nothing: kClearLead standard errors.
  bool Clear() const {
    if (deals_ < 2 || sum_ <= 0.0) return false;
    const double mean = sum_ / deals_;
    const double variance = std::max(0.0, squares_ / deals_ - mean * mean) * deals_ / (deals_ - 1);
    return mean > kClearLead * std::sqrt(variance / deals_);
  }

 private:
  static constexpr double kClearLead = 1.0;
  double sum_ = 0.0;
  double squares_ = 0.0;
  int deals_ = 0;
};

}  // namespace

SearchPlayer::SearchPlayer(const SearchSettings& settings, std::uint64_t seed)
    : settings_(settings), random_(seed), playout_(settings.levels) {}

void SearchPlayer::NewGame(std::uint64_t seed) { random_.Seed(seed); }

// Successive halving on common deals among the challengers of the move the
// searcher's own level would make (the favourite): in each stage every
// challenger still in play is played out on the same fresh deals with the
// same random draws, and the weaker half is dropped, until one is left. That
// one then meets the favourite on fresh deals, and takes its place only with a
// clear lead there: with few playouts the best-looking of many moves is mostly
// the luckiest, while the level's move is a good one far more often than chance.
SeatMove SearchPlayer::Weigh(const GameState& firstDeal, Determinizer& deals, const std::vector<SeatMove>& moves) {
  const std::optional<size_t> favourite = playout_.LevelsChoice(firstDeal, moves, DrawSeed(random_));
  std::vector<size_t> alive;
  for (size_t i = 0; i < moves.size(); ++i)
    if (i != favourite) alive.push_back(i);
  std::vector<double> value(moves.size(), 0.0);
  Lead lead;
  Allowance allowance(settings_.budget);
  GameState deal = firstDeal;
  bool dealPlayed = false;
  const auto cancelled = [&] { return settings_.cancel && settings_.cancel->load(); };
  for (;;) {
    const bool duel = favourite && alive.size() == 1;
    Allowance stage = allowance.Share(HalvingsToOne(alive.size()) + (favourite ? 1 : 0));
    do {
      if (dealPlayed) deals.Deal(random_, deal);
      dealPlayed = true;
      const std::uint64_t seed = DrawSeed(random_);
      if (duel) {
        const double challenger = playout_.Run(deal, moves[alive.front()], seed);
        lead.Add(challenger - playout_.Run(deal, moves[*favourite], seed));
      } else {
        for (size_t i : alive) value[i] += playout_.Run(deal, moves[i], seed);
      }
      const int played = static_cast<int>(alive.size()) + (duel ? 1 : 0);
      stage.Spend(played);
      allowance.Spend(played);
      report_.playouts += played;
    } while (stage.Left() && !cancelled());
    if (duel) break;
    std::stable_sort(alive.begin(), alive.end(), [&](size_t a, size_t b) { return value[a] > value[b]; });
    if (cancelled()) break;
    alive.resize((alive.size() + 1) / 2);
    if (!favourite && alive.size() == 1) break;
  }
  if (!favourite) return moves[alive.front()];
  return lead.Clear() ? moves[alive.front()] : moves[*favourite];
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
