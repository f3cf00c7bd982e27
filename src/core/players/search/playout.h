#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/players/search/moves.h"
#include "core/players/search/quiet_game.h"
#include "core/players/seats.h"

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

  // Which of `moves` the searcher's own level would make here: its pile
  // decision, a meld its meld phase lays (done melding when it lays none,
  // its discard when done melding is not among them), or its discard. None
  // when its choice is not among the moves. `seed` drives its random draws.
  std::optional<size_t> LevelsChoice(const GameState& position, const std::vector<SeatMove>& moves,
                                     std::uint64_t seed);

 private:
  void Load(const GameState& position, std::uint64_t seed);
  // Puts that side of the playout in the opponent's place, where levels play.
  void Seat(int side);

  PlayoutLevels levels_;
  QuietGame quiet_;
  SeatExchange seats_;
};

}  // namespace meldora
