#pragma once

#include <cstdint>

#include "core/players/search/moves.h"
#include "core/players/search/quiet_game.h"

namespace meldora {

// Who plays the two seats in a playout: computer levels.
struct PlayoutLevels {
  int searcher = kExpert;
  int opponent = kExpert;
};

// The searcher's chance to win the game from the totals after a hand: 1 or
// 0 (or 0.5 for a draw) when the hand ended the game; otherwise a normal
// estimate from the lead and the hands likely left under these rules.
double GameValue(int ownTotal, int otherTotal, const RuleSettings& rules);

// Plays a hand out from a position in which the human's seat (the searcher)
// makes a move: the move, the rest of the searcher's turn by its playout
// level (no more melding after DoneMelding), then whole turns of both seats
// by their levels until the hand ends.
class Playout {
 public:
  explicit Playout(const PlayoutLevels& levels) : levels_(levels) {}

  // The searcher's GameValue after the hand; `seed` drives every random
  // draw of the levels, so one seed gives the same hand to every move.
  double Run(const GameState& position, const SeatMove& move, std::uint64_t seed);

 private:
  PlayoutLevels levels_;
  QuietGame quiet_;
};

}  // namespace meldora
