#pragma once

#include <string>

#include "core/rules/game.h"

namespace meldora {

// The table of a game just loaded, as sent to the network peer with the
// "LOADGAME" command: thirteen sections separated by 0xFE (the command's 0xFF
// ends the last): four piles as card characters, five piles whose wild cards
// carry their column, three meld summaries, and the frozen flag, the phases,
// the melded points and the totals.
std::string BuildLoadGamePayload(const GameState& s);

// Replaces the table with the one a peer loaded, the seats exchanged: the
// peer's hand and melds become the opponent's. A payload that does not follow
// the format, names no card or lies outside the ranges changes nothing and
// gives false.
bool ApplyLoadGamePayload(Game& g, const std::string& payload);

}  // namespace meldora
