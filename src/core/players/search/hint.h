#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/players/search/search_player.h"

namespace meldora {

// The "Hint" command: the search player's next move for the human's seat,
// in words and as the place the human would click. A hint never plays the move.
struct Hint {
  SeatMove move;
  std::string text;
  ClickTarget target;                // the first click
  std::vector<ClickTarget> outline;  // every click the words name
};

// The human may ask for a hint: it is its turn in a hand being played.
bool HintPossible(const GameState& s);

// The level the playouts give the opponent's seat: the computer level in
// force, the Expert for a network peer or a scripted seat.
int OpponentModel(const GameState& s);

// The hint for the game as it lies; none when no hint is possible. The
// budget and the cancel flag come from `settings`, the opponent's model
// from the game.
std::optional<Hint> ComputeHint(const GameState& s, SearchSettings settings, std::uint64_t seed);

// The game still lies as it did when the hint was asked for: the same cards
// in the human's sight and the same stage of the turn.
bool HintStillFits(const GameState& asked, const GameState& now);

}  // namespace meldora
