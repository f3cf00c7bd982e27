// The computer player: one whole turn of the level in force.
#include "computer/advanced.h"
#include "computer/beginner.h"
#include "computer/expert.h"

namespace meldora {

namespace {

// The strategy of the level the game's options name; none for a level that
// plays no turn (a network peer, a script).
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

}  // namespace

void PlayComputerTurn(Game& g) {
  if (const std::unique_ptr<Strategy> strategy = StrategyFor(g)) PlayTurn(g, *strategy);
}

}  // namespace meldora
