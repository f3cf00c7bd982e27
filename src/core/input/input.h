#pragma once

#include <string>

#include "core/rules/game.h"

namespace meldora {

// ---- Mouse and keyboard ---------------------------------------------------
enum class HitKind { None, Stock, DiscardPile, HandNatural, HandWild, MeldThrees, MeldOther };
struct Hit {
  HitKind kind = HitKind::None;
  int index = -1;  // the card's index in its pile
};
Hit HitTest(const GameState& s, int x, int y);
enum class MouseButton { Left, Right };
void MouseUp(Game& g, MouseButton button, int x, int y, Modifiers mods);
// Keys as the game names them: "F6", "F7", "F8", "F9", "F10", "Esc",
// "F11" (with ctrl), or a rank key "2".."9", "0", "J", "Q", "K", "A", "W".
void KeyDown(Game& g, const std::string& key, Modifiers mods);
// In a network match the other printable keys typed on the table are said to
// the opponent: they go to the chat window, except while F8, F9 or F10 wait
// for a rank key.
bool TypedKeysGoToChat(const GameState& s);
void ToggleOpponentHand(Game& g);

}  // namespace meldora
