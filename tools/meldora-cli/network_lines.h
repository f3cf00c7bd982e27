#pragma once

#include <ostream>
#include <string>

#include "services/netplay/network_host.h"

namespace meldora {

// Network play as the headless driver shows it: one printed line per effect,
// in the escaped form of the other lines.
//   net CODE TEXT                      every event of the game-server library
//   lobby TEXT                         a line of the lobby's chat
//   chat TEXT                          a line of the match chat
//   match started role=R opponent=NICK
//   match ended
//   connection TEXT                    the connection status
//   rule-difference NAME: OWN / PEER   one per differing rule
class NetworkLines : public NetworkHost {
 public:
  explicit NetworkLines(std::ostream& out) : out_(out) {}

  void ServerEvent(int code, const std::string& text) override;
  void LobbyLine(const std::string& line) override;
  void MatchStarted(NetworkRole role, const std::string& opponent) override;
  void MatchEnded() override;
  void ShowConnectionStatus(const std::string& text) override;
  void ChatLine(const std::string& line, bool fromPeer) override;
  void ShowRuleDifferences(const std::vector<RuleDifference>& rows) override;

 private:
  std::ostream& out_;
};

}  // namespace meldora
