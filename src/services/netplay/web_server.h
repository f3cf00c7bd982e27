#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace meldora {


// The proxy that the program's HTTP requests go through; no address, no proxy.
struct ProxySettings {
  std::string address;
  int port = 0;
  std::string user;
  std::string password;
};

// Requests to the vendor's web server. The body of the answer, or nothing on
// failure; the answer comes later, from the event loop.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void Get(const std::string& url, const ProxySettings& proxy,
                   std::function<void(std::optional<std::string> body)> done) = 0;
};

// The address of a path on it, blanks sent as "%20".
std::string WebAddress(const std::string& base, const std::string& path);

inline constexpr const char* kGameServerListPath = "/lobby/gameserver.txt";

// The game server named by /lobby/gameserver.txt: lines name=value, "server"
// and "port" (4444 when absent or not a number). An empty host when the
// answer names none.
struct ServerAddress {
  std::string host;
  int port = 0;
};
ServerAddress ParseServerList(const std::string& body);

// The servers of a list: "host[:port]" items separated by commas (an IPv6
// address with a port in brackets, "[::1]:4444"); defaultPort where an item
// names none. One address is a list of one, and an item whose port is no
// port is left out.
std::vector<ServerAddress> ServerAddresses(const std::string& list, int defaultPort);

}  // namespace meldora
