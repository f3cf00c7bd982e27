// The vendor's web server, the proxy the program reaches it through, and the
// game-server address it gives.
#include "network/web_server.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "network/network_texts.h"
#include "settings/registry_meldora.h"

namespace meldora {

namespace {

constexpr const char* kProxyServer = "Network\\ProxyServer";
constexpr const char* kProxyPort = "Network\\ProxyPort";
constexpr const char* kProxyUser = "Network\\ProxyUser";
constexpr const char* kProxyPass = "Network\\ProxyPass";
constexpr const char* kWebServer = "Network\\Web Server";

// Cuts blanks, tabs and line ends from both ends, so a body with CRLF line ends parses too. Text
// of only such characters gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts only text that is wholly a decimal int. "80x", the empty text or an overflowing number
// give the fallback.
int NumberOr(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

ProxySettings LoadProxySettings(TRegistryMeldora& store, const SecretAccess& secret) {
  // A password left in plain form in the store is moved to the secret store. The plain value is
  // deleted only when that write succeeds, so a failure keeps it for the next load.
  if (store.ValueExists(kProxyPass)) {
    const std::string old = store.ReadString(kProxyPass, "");
    if (secret.write(old)) store.DeleteValue(kProxyPass);
  }
  ProxySettings proxy;
  proxy.address = store.ReadSettingString(kProxyServer);
  // A port that is empty or not a whole number becomes 0.
  proxy.port = NumberOr(store.ReadSettingString(kProxyPort), 0);
  proxy.user = store.ReadSettingString(kProxyUser);
  proxy.password = secret.read().value_or("");
  return proxy;
}

void SaveProxySettings(TRegistryMeldora& store, const SecretAccess& secret, const ProxySettings& proxy) {
  // The three plain values go in one WriteValues call, and a port of 0 or below is stored as
  // empty. The password goes only to the secret store, and the result of that write is not
  // checked.
  store.WriteValues({{kProxyServer, RegValue::Sz(proxy.address)},
                     {kProxyPort, RegValue::Sz(proxy.port > 0 ? std::to_string(proxy.port) : "")},
                     {kProxyUser, RegValue::Sz(proxy.user)}});
  secret.write(proxy.password);
}

std::string WebServerBase(const TRegistryMeldora& store) {
  const char* fromEnvironment = std::getenv("MELDORA_WEB_SERVER");
  std::string base = fromEnvironment && *fromEnvironment ? fromEnvironment : store.ReadSettingString(kWebServer);
  if (base.find("://") == std::string::npos) base = "https://" + base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Only blanks are escaped, as %20, and every other character is copied. Because the base has no
// trailing slash, the path must start with its own.
std::string WebAddress(const std::string& base, const std::string& path) {
  std::string address;
  for (char c : base + path) address += c == ' ' ? std::string("%20") : std::string(1, c);
  return address;
}

// Reads name=value lines with blanks trimmed around both parts. Lines without '=' are skipped and
// a later line for the same name wins. A missing or non-numeric port gives kDefaultServerPort, and
// the host stays empty without a server line.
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
