#include "core/players/search/playout.h"

#include <algorithm>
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

}  // namespace

double GameValue(int ownTotal, int otherTotal, const RuleSettings& rules) {
  if (ownTotal >= kGameTarget || otherTotal >= kGameTarget)
    return ownTotal > otherTotal ? 1.0 : ownTotal < otherTotal ? 0.0 : 0.5;
  const HandScale scale = rules.canastasToGoOut == 2 ? kTwoCanastaHands : kOneCanastaHands;
  const double handsLeft = std::max(1.0, (kGameTarget - std::max(ownTotal, otherTotal)) / scale.winnerPointsPerHand);
  const double z = (ownTotal - otherTotal) / (scale.spread * std::sqrt(handsLeft));
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double Playout::Run(const GameState& position, const SeatMove& move, std::uint64_t seed) {
  quiet_.Load(position);
  quiet_.random.Seed(seed);
  Game& g = quiet_.game;
  GameState& s = g.state;
  PlayMove(g, move);

  // The searcher, in the human's place, keeps its computer state parked
  // while a level plays the other seat.
  constexpr int kOther = 0;
  constexpr int kSearcher = 1;
  SeatExchange seats;
  seats.parked().meldPoints = HumanMeldPoints(s, false);
  seats.parked().known = s.knownOpponentCards;
  const auto seat = [&](int side) {
    seats.SeatAsOpponent(s, side);
    s.options.level = side == kSearcher ? levels_.searcher : levels_.opponent;
  };

  if (!TurnOver(s)) {
    seat(kSearcher);
    const std::unique_ptr<Strategy> strategy = MakeStrategy(g, levels_.searcher);
    strategy->BeginTurn();
    FinishTurn(g, *strategy, move.kind != MoveKind::DoneMelding);
  }
  int mover = kOther;
  for (int turns = 0; s.turnPhase != kPhaseHandOver && turns < kMaxTurnsPerHand; ++turns) {
    seat(mover);
    StartOpponentTurn(g);
    mover = 1 - mover;
  }
  return seats.OpponentSide() == kSearcher ? GameValue(s.opponentTotal, s.humanTotal, s.rules)
                                           : GameValue(s.humanTotal, s.opponentTotal, s.rules);
}

}  // namespace meldora
