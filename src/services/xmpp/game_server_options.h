#pragma once

#include <string>

namespace meldora {

class SettingsStore;

// What the player decides about the game server's connection.
struct GameServerOptions {
  // Without verified TLS the library connects only to this computer, unless
  // this is on ("Network\Allow Unencrypted", for a server on the home network).
  bool allowUnencrypted = false;
  // Certificates to trust besides the system's ("Network\CA File", PEM), for a
  // server with a certificate of its own authority.
  std::string caFile;
  // How long the opponent's program may leave our pings unanswered during a
  // match before the connection counts as lost ("Network\Opponent Timeout",
  // seconds; 0 never gives up).
  int opponentTimeoutSeconds = 30;
};

GameServerOptions LoadGameServerOptions(const SettingsStore& store);

}  // namespace meldora
