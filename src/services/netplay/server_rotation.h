#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "services/netplay/web_server.h"

namespace meldora {

// The servers one game service may be reached through: "Network\Server" and
// the web server's answer may list several (the nodes of a cluster). A login
// goes to the server that took the last one; once that connection has failed
// or been lost, to the next server that takes a connection, so that players
// of a dead node come back on a live one with the same account.
class ServerRotation {
 public:
  using Connector = std::function<bool(const ServerAddress& server)>;
  // Tries the servers of the list, each once, beginning with the preferred
  // one; true when one took the connection.
  bool Connect(const std::string& list, int defaultPort, const Connector& connect);
  // The connection of the last Connect has failed or has been lost.
  void Failed();

 private:
  std::string list_;
  int defaultPort_ = 0;
  std::size_t current_ = 0;
  std::size_t preferred_ = 0;
};

}  // namespace meldora
