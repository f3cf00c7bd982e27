/*
 * Builds the player-facing texts of network play: the version mismatch, a lost connection with or
 * without a saved game, an automatic decline and the invitation question.
 */
#include "network/network_texts.h"

namespace meldora {

std::string VersionMismatchText() {
  return "You have version " + std::to_string(kVersionNumber) +
         " and your opponent has another version. Please use the same version.";
}

std::string ConnectionLostText(const std::string& opponent, const std::string& savedAs) {
  // Lines are separated by carriage returns, with the saved file's name alone on the last one.
  return "Connection with " + opponent + " has been terminated.\rThe game has been saved as\r" + savedAs;
}

std::string ConnectionLostUnsavedText(const std::string& opponent) {
  return "Connection with " + opponent + " has been terminated.\rThe game could not be saved.";
}

std::string DeclinedBecauseInvitedText(const std::string& nickname) {
  return "[Declined " + nickname + " because you were being invited.]";
}

std::string InvitationQuestionText(const std::string& inviter) {
  return inviter + " invites you to play a game of Meldora. Do you accept?";
}

}  // namespace meldora
