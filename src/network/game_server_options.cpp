/*
 * Fills GameServerOptions from two settings-store values: the unencrypted-connection flag and the
 * CA file path.
 */
#include "network/game_server_options.h"

#include "settings/registry_meldora.h"

namespace meldora {

GameServerOptions LoadGameServerOptions(const TRegistryMeldora& store) {
  GameServerOptions options;
  options.allowUnencrypted = store.ReadSettingBool("Network\\Allow Unencrypted");
  options.caFile = store.ReadSettingString("Network\\CA File");
  return options;
}

}  // namespace meldora
