// The network settings as stored: the proxy (its password a secret), the
// vendor's web server, and the lobby's fields.
#include <charconv>
#include <cstdlib>

#include "services/http/network_settings.h"

#include "store/secret_store.h"
#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr const char* kProxyServer = "Network\\ProxyServer";
constexpr const char* kProxyPort = "Network\\ProxyPort";
constexpr const char* kProxyUser = "Network\\ProxyUser";
constexpr const char* kProxyPass = "Network\\ProxyPass";
constexpr const char* kWebServer = "Network\\Web Server";

// The whole text must be a number from 1 to 65535. "8080x", "", "0" and "70000" all give 0, which
// means no port.
int PortOrNone(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 && value < 65536 ? value : 0;
}

}  // namespace

ProxySettings LoadProxySettings(SettingsStore& store, SecretStore& secrets) {
  // Kept in the settings until the secrets can take it: nothing is lost.
  if (store.ValueExists(kProxyPass) && secrets.Write(kProxyPasswordSecret, store.ReadString(kProxyPass, "")))
    store.DeleteValue(kProxyPass);
  ProxySettings proxy;
  proxy.address = store.ReadSettingString(kProxyServer);
  // The port is stored as text, so text that does not pass the check loads as 0.
  proxy.port = PortOrNone(store.ReadSettingString(kProxyPort));
  proxy.user = store.ReadSettingString(kProxyUser);
  proxy.password = secrets.Read(kProxyPasswordSecret).value;
  return proxy;
}

void SaveProxySettings(SettingsStore& store, SecretStore& secrets, const ProxySettings& proxy) {
  // These three values go in one write. The password is not written to the settings here; it goes
  // only to the secret store.
  store.WriteValues({{kProxyServer, RegValue::Sz(proxy.address)},
                     {kProxyPort, RegValue::Sz(proxy.port > 0 ? std::to_string(proxy.port) : "")},
                     {kProxyUser, RegValue::Sz(proxy.user)}});
  secrets.Write(kProxyPasswordSecret, proxy.password);
}

std::string WebServerBase(const SettingsStore& store) {
  const char* fromEnvironment = std::getenv("MELDORA_WEB_SERVER");
  // An environment value wins only when it is set and not empty.
  std::string base = fromEnvironment && *fromEnvironment ? fromEnvironment : store.ReadSettingString(kWebServer);
  if (base.find("://") == std::string::npos) base = "https://" + base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

LobbySettings LoadLobbySettings(const SettingsStore& store, const std::string& currentPlayer) {
  LobbySettings settings;
  // The nickname defaults to the current player's name when none is stored.
  settings.nickname = store.ReadSettingString("Network\\Username", currentPlayer);
  settings.gameType = store.ReadSettingInt("Network\\GameType");
  settings.server = store.ReadSettingString("Network\\Server");
  settings.port = store.ReadSettingInt("Network\\Port");
  settings.privateRoom = store.ReadSettingString("Network\\PrivateLobbyRoom");
  return settings;
}

void SaveLobbySettings(SettingsStore& store, const LobbySettings& settings) {
  // Only these four fields are written; the nickname is not part of this write.
  store.WriteValues({{"Network\\GameType", RegValue::Dword(settings.gameType)},
                     {"Network\\Server", RegValue::Sz(settings.server)},
                     {"Network\\Port", RegValue::Dword(settings.port)},
                     {"Network\\PrivateLobbyRoom", RegValue::Sz(settings.privateRoom)}});
}

}  // namespace meldora
