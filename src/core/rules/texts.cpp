/*
 * Builds the player-facing sentences that need a number or a name filled in, while the fixed texts
 * are in the header.
 */
#include "core/rules/texts.h"

namespace meldora {

std::string InitialMeldRefusal(int minimum, int points) {
  return "your first meld must be at least " + std::to_string(minimum) + " points (currently " +
         std::to_string(points) + " points)";
}

// Any count other than 2 reads as one Canasta, in line with SetRule turning every count but 2 into
// 1.
std::string GoOutRefusal(int canastasToGoOut) {
  return std::string("you need at least ") + (canastasToGoOut == 2 ? "two Canastas" : "one Canasta") +
         " to go out";
}

std::string WhoseTurnText(bool humanFirst, bool network, const std::string& opponentName) {
  if (humanFirst) return "It's your turn to draw first.";
  if (network) return "It's " + opponentName + "'s turn to draw first.";
  return "It's the computer's turn to draw first.";
}

// s is this seat's total minus the opponent's. A win of 2501 or more reads crushed, 1801 to 2500
// defeated, 501 to 1800 beat, 201 to 500 a plain win, and 1 to 200 close, so 1800 gives "You
// beat". Losses mirror these at -2501, -1801, -501 and -201.
std::string GameVerdict(int s, const std::string& name, const std::string& opponent) {
  if (s > 0) {
    std::string text = "Congratulations " + name + "! ";
    if (s >= 2501) return text + "You crushed " + opponent + ".";
    if (s >= 1801) return text + "You defeated " + opponent + ".";
    if (s >= 501) return text + "You beat " + opponent + ".";
    if (s < 201) return text + "You won, but it was pretty close!";
    return text + "You won.";
  }
  if (s < 0) {
    std::string text = "Too bad, " + name + ", ";
    if (s < -2500) return text + opponent + " crushed you.";
    if (s < -1800) return text + opponent + " defeated you.";
    if (s < -500) return text + opponent + " beat you.";
    if (s < -200) return text + "you lost.";
    return text + "you lost but it was pretty close.";
  }
  return "It's a draw!";
}

}  // namespace meldora
