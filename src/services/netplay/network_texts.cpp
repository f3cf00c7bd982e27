/*
 * Builds the message texts that need a name, room or number put inside them, by plain
 * concatenation. A '\r' inside a text starts a new line, so the connection-lost text shows the
 * saved file on a line of its own.
 */
#include "services/netplay/network_texts.h"

namespace meldora {

std::string VersionMismatchText() {
  // Reports kVersionNumber itself, so the wording follows that constant whenever it changes.
  return "You have version " + std::to_string(kVersionNumber) +
         " and your opponent has another version. Please use the same version.";
}

std::string ConnectionLostText(const std::string& opponent, const std::string& savedAs) {
  return "Connection with " + opponent + " has been terminated.\rThe game has been saved as\r" + savedAs;
}

std::string ConnectionLostUnsavedText(const std::string& opponent) {
  return "Connection with " + opponent + " has been terminated.\rThe game could not be saved.";
}

std::string DealRefusedText(const std::string& opponent) {
  return "The cards dealt by " + opponent + " cannot be used: the two tables would differ.\rThe network game has ended.";
}

std::string NicknameTakenText(const std::string& nickname, const std::string& room) {
  return "Cannot join: someone else uses the name " + nickname + " in room " + room;
}

std::string RoomClosedText(const std::string& room) { return "Cannot join: room " + room + " does not let you in"; }

std::string DeclinedBecauseInvitedText(const std::string& nickname) {
  return "[Declined " + nickname + " because you were being invited.]";
}

std::string InvitationQuestionText(const std::string& inviter) {
  return inviter + " invites you to play a game of Meldora. Do you accept?";
}

}  // namespace meldora
