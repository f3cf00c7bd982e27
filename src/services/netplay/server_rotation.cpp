/*
 * Chooses which server of a list a login tries first. Connect tries each server once, starting at
 * the preferred one and wrapping round. Failed then moves the preference past the server that took
 * the connection.
 */
#include "services/netplay/server_rotation.h"

#include <vector>

namespace meldora {

bool ServerRotation::Connect(const std::string& list, int defaultPort, const Connector& connect) {
  // Another list is another service: it begins at its first server.
  if (list != list_ || defaultPort != defaultPort_) {
    list_ = list;
    defaultPort_ = defaultPort;
    preferred_ = 0;
  }
  const std::vector<ServerAddress> servers = ServerAddresses(list, defaultPort);
  for (std::size_t tried = 0; tried < servers.size(); ++tried) {
    // After Failed the preference can lie past the end. With three servers and current_ at 2 it
    // becomes 3, so the next try starts at 0. An empty list tries nothing and returns false.
    const std::size_t index = (preferred_ + tried) % servers.size();
    if (connect(servers[index])) {
      current_ = preferred_ = index;
      return true;
    }
  }
  return false;
}

void ServerRotation::Failed() { preferred_ = current_ + 1; }

}  // namespace meldora
