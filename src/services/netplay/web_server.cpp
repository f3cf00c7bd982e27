// The addresses on the vendor's web server, and the game-server address it gives.
#include "services/netplay/web_server.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "services/netplay/network_texts.h"

namespace meldora {

namespace {

std::string Trimmed(const std::string& text) {
  // Only blanks, tabs and line ends are cut; a line holding nothing else becomes empty.
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int NumberOr(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, so "80x" or "" gives the fallback, not 80.
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// One item of a server list; nothing when its port is no port.
std::optional<ServerAddress> ServerItem(const std::string& item, int defaultPort) {
  std::string host = item;
  std::string port;
  const size_t colon = item.rfind(':');
  // The caller has trimmed the item and skipped empty ones, so front() has a character to read.
  // "[::1]:4444" gives host "::1" and port "4444", and "[::1]" alone takes the default port. Any
  // text after the bracket that does not begin with a colon drops the item.
  if (item.front() == '[') {
    const size_t close = item.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = item.substr(1, close - 1);
    if (close + 1 < item.size()) {
      if (item[close + 1] != ':') return std::nullopt;
      port = item.substr(close + 2);
    }
  } else if (colon != std::string::npos && item.find(':') == colon) {  // more colons: an IPv6 address alone
    host = item.substr(0, colon);
    port = item.substr(colon + 1);
  }
  // An item that ends in a colon has an empty port and so takes the default port. A port of 0, a
  // port above 65535 or one that is not a number drops the item.
  const int number = port.empty() ? defaultPort : NumberOr(port, 0);
  if (host.empty() || number < 1 || number > 65535) return std::nullopt;
  return ServerAddress{host, number};
}

}  // namespace

std::string WebAddress(const std::string& base, const std::string& path) {
  std::string address;
  // Only blanks are encoded; every other character goes through unchanged.
  for (char c : base + path) address += c == ' ' ? std::string("%20") : std::string(1, c);
  return address;
}

ServerAddress ParseServerList(const std::string& body) {
  ServerAddress address;
  address.port = kDefaultServerPort;
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = Trimmed(line.substr(0, eq));
    const std::string value = Trimmed(line.substr(eq + 1));
    // A later line with the same name replaces an earlier one, and lines without '=' are skipped.
    if (name == "server") address.host = value;
    else if (name == "port") address.port = NumberOr(value, kDefaultServerPort);
  }
  return address;
}

std::vector<ServerAddress> ServerAddresses(const std::string& list, int defaultPort) {
  std::vector<ServerAddress> servers;
  std::istringstream items(list);
  for (std::string item; std::getline(items, item, ',');) {
    item = Trimmed(item);
    if (item.empty()) continue;
    if (std::optional<ServerAddress> server = ServerItem(item, defaultPort)) servers.push_back(*server);
  }
  return servers;
}

}  // namespace meldora
