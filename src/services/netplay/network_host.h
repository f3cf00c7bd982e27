#pragma once

#include <string>
#include <vector>

#include "core/rules/game_state.h"
#include "services/netplay/rule_differences.h"

namespace meldora {

// What network play shows outside the table: the lobby window, the chat
// window, the rule-differences window, the status bar and the menu. The table
// window implements it with widgets, the headless driver by printing lines.
// Message boxes go through the engine's Host.
class NetworkHost {
 public:
  virtual ~NetworkHost() = default;

  // Every event of the game-server library, as it arrives.
  virtual void ServerEvent(int /*code*/, const std::string& /*text*/) {}

  // The lobby window.
  virtual void LobbyLine(const std::string& /*line*/) {}
  virtual void ClearLobbyChat() {}
  // The lobby's state, lists or enabled controls changed ("Refresh").
  virtual void LobbyChanged() {}
  // A match is set up: the lobby window closes.
  virtual void CloseLobbyWindow() {}
  virtual void SetWaitCursor(bool /*wait*/) {}
  // Before the invitation question: the question beep, the program to the front.
  virtual void AlertInvitation() {}
  // The status-bar panel "Lobby Active".
  virtual void ShowLobbyActive(bool /*shown*/) {}

  // The match: the chat window is shown and the menu follows ("Lobby..." off,
  // "&Disconnect", "&Chat window always on top", "&Rule Differences..." on).
  virtual void MatchStarted(NetworkRole /*role*/, const std::string& /*opponent*/) {}
  // The chat and rule-differences windows go, the menu goes back.
  virtual void MatchEnded() {}
  virtual void ShowConnectionStatus(const std::string& /*text*/) {}
  // A line of the match chat; fromPeer lines bring the chat window forward and light it up.
  virtual void ChatLine(const std::string& /*line*/, bool /*fromPeer*/) {}
  // The peer's "PLAYERID": the rule-differences window is made, hidden.
  virtual void PrepareRuleDifferences() {}
  // The rules differ in these rows; none: the window is hidden and emptied.
  virtual void ShowRuleDifferences(const std::vector<RuleDifference>& /*rows*/) {}
  virtual void HideRuleDifferences() {}
};

}  // namespace meldora
