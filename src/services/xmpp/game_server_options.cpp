/*
 * Reads the three network settings into options. A negative time-out becomes 0, which never gives
 * up.
 */
#include "services/xmpp/game_server_options.h"

#include <algorithm>

#include "store/settings_store.h"

namespace meldora {

GameServerOptions LoadGameServerOptions(const SettingsStore& store) {
  GameServerOptions options;
  options.allowUnencrypted = store.ReadSettingBool("Network\\Allow Unencrypted");
  options.caFile = store.ReadSettingString("Network\\CA File");
  options.opponentTimeoutSeconds = std::max(0, store.ReadSettingInt("Network\\Opponent Timeout"));
  return options;
}

}  // namespace meldora
