#pragma once

#include <string>

#include "services/netplay/web_server.h"

namespace meldora {

class SettingsStore;
class SecretStore;

inline constexpr const char* kProxyPasswordSecret = "proxy-password";

// The proxy settings as stored; the password is a secret, never in the
// settings. A password an older version left in the settings
// ("Network\ProxyPass") moves to the secrets once, then leaves the settings.
ProxySettings LoadProxySettings(SettingsStore& store, SecretStore& secrets);
// What the proxy dialog's OK keeps.
void SaveProxySettings(SettingsStore& store, SecretStore& secrets, const ProxySettings& proxy);

// The vendor's web server: MELDORA_WEB_SERVER, else the setting "Network\Web
// Server". A name without a scheme is reached over https.
std::string WebServerBase(const SettingsStore& store);

// What the lobby window reads each time it opens; all but the nickname are
// written back when it closes (the nickname after every accepted login).
struct LobbySettings {
  std::string nickname;  // "Network\Username", by default the current player's name
  int gameType = 0;
  std::string server;
  int port = 0;
  std::string privateRoom;
};
LobbySettings LoadLobbySettings(const SettingsStore& store, const std::string& currentPlayer);
void SaveLobbySettings(SettingsStore& store, const LobbySettings& settings);

}  // namespace meldora
