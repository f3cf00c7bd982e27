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

namespace {

template <typename Level>
void PlayTurnOf(Game& g) {
  Level level(g);
  PlayTurn(g, level);
}

}  // namespace

// The level lives on the stack: a turn is over too soon to be worth an allocation.
void PlayComputerTurn(Game& g) {
  switch (g.state.options.level) {
    case kBeginner:
      return PlayTurnOf<Beginner>(g);
    case kAdvanced:
      return PlayTurnOf<Advanced>(g);
    case kExpert:
      return PlayTurnOf<Expert>(g);
    default:
      return;
  }
}

}  // namespace meldora
