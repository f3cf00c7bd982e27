#include "core/players/search/playout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/players/selfplay.h"
#include "core/players/strategy.h"

namespace meldora {

namespace {

constexpr int kGameTarget = 5000;

// How hands go between two Experts: the points the winner of the game makes
// in a hand on average, and the spread of the difference of the two hand
// totals. Two canastas to go out make long hands with big scores.
struct HandScale {
  double winnerPointsPerHand;
  double spread;
};
constexpr HandScale kOneCanastaHands{750.0, 880.0};
constexpr HandScale kTwoCanastaHands{1300.0, 1220.0};

// The sides of a playout: the searcher plays from the human's place, and a
// level plays only the opponent's.
constexpr int kOther = 0;
constexpr int kSearcher = 1;

// The cards of a side's melds by column, natural and wild.
struct ColumnCounts {
  std::array<int, kColumns> naturals{};
  std::array<int, kColumns> wilds{};
};

ColumnCounts CountColumns(const GameState& s, const CardPile& melds) {
  ColumnCounts counts;
  for (const Card& c : melds) ++(c.IsWild() ? counts.wilds : counts.naturals)[MeldColumnOf(s, c)];
  return counts;
}

// The cards a level laid, by column: what `after` holds beyond `before`.
ColumnCounts Laid(const ColumnCounts& before, const ColumnCounts& after) {
  ColumnCounts laid;
  for (int column = 0; column < kColumns; ++column) {
    laid.naturals[column] = after.naturals[column] - before.naturals[column];
    laid.wilds[column] = after.wilds[column] - before.wilds[column];
  }
  return laid;
}

bool LaidNothing(const ColumnCounts& laid) {
  const auto none = [](const std::array<int, kColumns>& a) {
    return std::all_of(a.begin(), a.end(), [](int n) { return n <= 0; });
  };
  return none(laid.naturals) && none(laid.wilds);
}

// Of the moves of that kind, the one laying the most cards among those whose
// every step is part of what the level laid; none when none is.
std::optional<size_t> PartOfWhatWasLaid(const std::vector<SeatMove>& moves, MoveKind kind, const ColumnCounts& laid) {
  std::optional<size_t> best;
  int mostCards = -1;
  for (size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].kind != kind) continue;
    int cards = 0;
    bool within = true;
    for (const LayStep& step : moves[i].lays) {
      within = within && step.naturals <= laid.naturals[step.column] && step.wilds <= laid.wilds[step.column];
      cards += step.naturals + step.wilds;
    }
    if (within && cards > mostCards) {
      best = i;
      mostCards = cards;
    }
  }
  return best;
}

template <typename Fits>
std::optional<size_t> FirstOf(const std::vector<SeatMove>& moves, Fits fits) {
  const auto it = std::find_if(moves.begin(), moves.end(), fits);
  if (it == moves.end()) return std::nullopt;
  return static_cast<size_t>(it - moves.begin());
}

std::optional<size_t> OfKind(const std::vector<SeatMove>& moves, MoveKind kind) {
  return FirstOf(moves, [kind](const SeatMove& m) { return m.kind == kind; });
}

}  // namespace

double GameValue(int ownTotal, int otherTotal, const RuleSettings& rules) {
  if (ownTotal >= kGameTarget || otherTotal >= kGameTarget)
    return ownTotal > otherTotal ? 1.0 : ownTotal < otherTotal ? 0.0 : 0.5;
  const HandScale scale = rules.canastasToGoOut == 2 ? kTwoCanastaHands : kOneCanastaHands;
  const double handsLeft = std::max(1.0, (kGameTarget - std::max(ownTotal, otherTotal)) / scale.winnerPointsPerHand);
  const double z = (ownTotal - otherTotal) / (scale.spread * std::sqrt(handsLeft));
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The searcher, in the human's place, keeps its computer state parked while
// a level plays the other seat.
void Playout::Load(const GameState& position, std::uint64_t seed) {
  quiet_.Load(position);
  quiet_.random.Seed(seed);
  GameState& s = quiet_.game.state;
  seats_ = SeatExchange{};
  seats_.parked().meldPoints = HumanMeldPoints(s, false);
  seats_.parked().known = s.knownOpponentCards;
}

void Playout::Seat(int side) {
  GameState& s = quiet_.game.state;
  seats_.SeatAsOpponent(s, side);
  s.options.level = side == kSearcher ? levels_.searcher : levels_.opponent;
}

double Playout::Run(const GameState& position, const SeatMove& move, std::uint64_t seed) {
  Load(position, seed);
  Game& g = quiet_.game;
  GameState& s = g.state;
  PlayMove(g, move);

  if (!TurnOver(s)) {
    Seat(kSearcher);
    const std::unique_ptr<Strategy> strategy = MakeStrategy(g, levels_.searcher);
    strategy->BeginTurn();
    FinishTurn(g, *strategy, move.kind != MoveKind::DoneMelding);
  }
  int mover = kOther;
  for (int turns = 0; s.turnPhase != kPhaseHandOver && turns < kMaxTurnsPerHand; ++turns) {
    Seat(mover);
    StartOpponentTurn(g);
    mover = 1 - mover;
  }
  return seats_.OpponentSide() == kSearcher ? GameValue(s.opponentTotal, s.humanTotal, s.rules)
                                           : GameValue(s.humanTotal, s.opponentTotal, s.rules);
}

std::optional<size_t> Playout::LevelsChoice(const GameState& position, const std::vector<SeatMove>& moves,
                                            std::uint64_t seed) {
  Load(position, seed);
  Game& g = quiet_.game;
  GameState& s = g.state;
  const bool drawing = StageOf(s, false) == TurnStage::Draw;
  const bool melding = OfKind(moves, MoveKind::Meld) || OfKind(moves, MoveKind::DoneMelding);
  Seat(kSearcher);
  const std::unique_ptr<Strategy> level = MakeStrategy(g, levels_.searcher);
  if (!level) return std::nullopt;
  level->BeginTurn();
  if (drawing) {
    if (!level->DecidePile())
      return FirstOf(moves, [](const SeatMove& m) { return m.kind == MoveKind::Draw || m.kind == MoveKind::EndHand; });
    const ColumnCounts before = CountColumns(s, s.opponentMelds);
    level->TakePile();
    const ColumnCounts laid = Laid(before, CountColumns(s, s.opponentMelds));
    const std::optional<size_t> take = PartOfWhatWasLaid(moves, MoveKind::TakePile, laid);
    return take ? take : OfKind(moves, MoveKind::TakePile);
  }
  if (melding) {
    const ColumnCounts before = CountColumns(s, s.opponentMelds);
    level->PlayMeldPhase();
    const ColumnCounts laid = Laid(before, CountColumns(s, s.opponentMelds));
    if (!LaidNothing(laid)) return PartOfWhatWasLaid(moves, MoveKind::Meld, laid);
    if (const std::optional<size_t> done = OfKind(moves, MoveKind::DoneMelding)) return done;
  }
  if (s.opponentHand.Empty()) return std::nullopt;
  const DiscardChoice choice = level->ChooseDiscard();
  if (choice.meldIndex >= 0) return OfKind(moves, MoveKind::DiscardRedThree);
  if (choice.handIndex < 0 || choice.handIndex >= s.opponentHand.count) return std::nullopt;
  const int rank = s.opponentHand.cards[choice.handIndex].rank;
  return FirstOf(moves,
                 [rank](const SeatMove& m) { return m.kind == MoveKind::Discard && RankValueOf(m.card) == rank; });
}

}  // namespace meldora
