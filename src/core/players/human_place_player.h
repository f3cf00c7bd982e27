#pragma once

#include <cstdint>

#include "core/rules/game.h"

namespace meldora {

// A player that plays its seat from the human's place, through the human's
// own moves (the search player in self-play).
class HumanPlacePlayer {
 public:
  virtual ~HumanPlacePlayer() = default;
  // A game begins; its seed.
  virtual void NewGame(std::uint64_t seed) = 0;
  // Plays the whole turn of the human's seat.
  virtual void PlayTurn(Game& g) = 0;
};

}  // namespace meldora
