// The computer player: one whole turn of the level in force.
#include "computer/advanced.h"
#include "computer/beginner.h"
#include "computer/expert.h"

namespace meldora {

namespace {

template <typename Level>
void PlayLevel(Game& g) {
  Level level(g);
  PlayTurn(g, level);
}

}  // namespace

void PlayComputerTurn(Game& g) {
  switch (g.state.options.level) {
    case kBeginner:
      PlayLevel<Beginner>(g);
      break;
    case kAdvanced:
      PlayLevel<Advanced>(g);
      break;
    case kExpert:
      PlayLevel<Expert>(g);
      break;
    default:
      // A network peer or a script plays the seat.
      break;
  }
}

}  // namespace meldora
