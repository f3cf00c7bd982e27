#pragma once

#include <string>

#include "core/rules/game_state.h"

namespace meldora {

// The whole state as one line of JSON, with the field names of the game state.
std::string StateJson(GameState& s);
// The table as readable text.
std::string TableText(GameState& s);

}  // namespace meldora
