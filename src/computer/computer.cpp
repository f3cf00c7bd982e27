#include "engine/game.h"

namespace meldora {

void PlayComputerTurn(Game& g) {
  switch (g.state.options.level) {
    default:
      // A network peer or a script plays the seat.
      break;
  }
}

}  // namespace meldora
