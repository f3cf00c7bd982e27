#pragma once

#include "core/players/seats.h"
#include "core/rules/game.h"

namespace meldora {

// The human's seat played by a computer level. The level decides on a copy
// of the table with the two seats exchanged; its moves are then made on the
// human's seat and reported to the peer exactly as the player's own moves
// would be, so a peer cannot tell the difference.
class SeatAutoplay {
 public:
  // The human is at the start of a turn: to draw or take the pile.
  static bool HumanToStartTurn(const GameState& s);
  // Plays the human's whole turn at that level, to the discard, the pass, the
  // end of the hand, or going out.
  void PlayTurn(Game& g, int level);

 private:
  ParkedSeat parked_;
  int handSerial_ = -1;
};

}  // namespace meldora
