// The computer player: one whole turn of the level in force.
#include "computer/advanced.h"
#include "computer/beginner.h"
#include "computer/expert.h"

namespace meldora {

std::unique_ptr<Strategy> StrategyFor(Game& g) {
  switch (g.state.options.level) {
    case kBeginner:
      return std::make_unique<Beginner>(g);
    case kAdvanced:
      return std::make_unique<Advanced>(g);
    case kExpert:
      return std::make_unique<Expert>(g);
    default:
      // A network peer or a script plays the seat.
      return nullptr;
  }
}

void PlayComputerTurn(Game& g) {
  if (const std::unique_ptr<Strategy> strategy = StrategyFor(g)) PlayTurn(g, *strategy);
}

}  // namespace meldora
