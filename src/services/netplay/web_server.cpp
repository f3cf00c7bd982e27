// The addresses on the vendor's web server, and the game-server address it gives.
#include "services/netplay/web_server.h"

#include <charconv>
#include <sstream>

#include "services/netplay/network_texts.h"

namespace meldora {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int NumberOr(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

std::string WebAddress(const std::string& base, const std::string& path) {
  std::string address;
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
    if (name == "server") address.host = value;
    else if (name == "port") address.port = NumberOr(value, kDefaultServerPort);
  }
  return address;
}

}  // namespace meldora
