// The computer player: one whole turn of the level in force.
#include "core/players/advanced.h"
#include "core/players/beginner.h"
#include "core/players/expert.h"

namespace meldora {

std::unique_ptr<Strategy> MakeStrategy(Game& g, int level) {
  switch (level) {
    case kBeginner:
      return std::make_unique<Beginner>(g);
    case kAdvanced:
      return std::make_unique<Advanced>(g);
    case kExpert:
      return std::make_unique<Expert>(g);
    default:
      // A network peer, a script or the search player plays the seat.
      return nullptr;
  }
}

void PlayComputerTurn(Game& g) {
  if (const std::unique_ptr<Strategy> strategy = MakeStrategy(g, g.state.options.level)) PlayTurn(g, *strategy);
}

}  // namespace meldora
