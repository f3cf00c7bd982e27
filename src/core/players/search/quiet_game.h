#pragma once

#include <cstdint>

#include "core/players/strategy.h"
#include "core/rules/game.h"

namespace meldora {

// Shows nothing and answers every question, and at the end of a game asks for
// no other: the totals stay as the last hand left them.
class QuietHost : public Host {
 public:
  bool ShowGameOver(const GameOverView&) override { return false; }
};

// A copy of a game to try moves on and to play hands out in: no pauses, no
// whose-turn window, no deal after the hand, one right click discards, and
// the opponent's seat moves only when asked to.
struct QuietGame {
  void Load(const GameState& s) {
    game.state = s;
    PlayOptions& options = game.state.options;
    options.delayMs = 0;
    options.showTurns = false;
    options.dealNextHand = false;
    options.discardClicks = 1;
    options.level = kScriptedLevel;
    game.state.networkGameActive = false;
  }

  QuietHost host;
  Random random;
  Game game{host, random, PlayComputerTurn};
};

// A seed for another generator, drawn from this one.
inline std::uint64_t DrawSeed(Random& random) {
  return static_cast<std::uint64_t>(random.Below(1 << 30)) << 30 | static_cast<std::uint64_t>(random.Below(1 << 30));
}

}  // namespace meldora
