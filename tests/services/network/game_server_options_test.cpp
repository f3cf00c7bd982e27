/*
 * Checks that the game-server connection options are read from the settings store. With nothing
 * stored, unencrypted connections are off, there is no CA file and the opponent time-out is 30
 * seconds; a stored value is taken on the next load, and a negative time-out comes back as zero.
 */
#include "services/xmpp/game_server_options.h"

#include <gtest/gtest.h>

#include "store/settings_store.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

TEST(GameServerOptionsTest, TheConnectionSettingsComeFromTheStoreAndAreStrictByDefault) {
  testing_support::ProgramFolders folders("meldora-options");
  SettingsStore store = MakeSettingsStore();
  GameServerOptions options = LoadGameServerOptions(store);
  EXPECT_FALSE(options.allowUnencrypted);
  EXPECT_EQ(options.caFile, "");
  EXPECT_EQ(options.opponentTimeoutSeconds, 30);

  store.WriteValue("Network\\Allow Unencrypted", true);
  store.WriteValue("Network\\CA File", std::string("/home/ann/home-server-ca.pem"));
  options = LoadGameServerOptions(store);
  EXPECT_TRUE(options.allowUnencrypted);
  EXPECT_EQ(options.caFile, "/home/ann/home-server-ca.pem");

  // Each check loads again from the store, so every assertion sees exactly the value written just
  // before it; the options object from the earlier load is not touched by these writes.
  store.WriteValue("Network\\Opponent Timeout", 8);
  EXPECT_EQ(LoadGameServerOptions(store).opponentTimeoutSeconds, 8);
  store.WriteValue("Network\\Opponent Timeout", -5);
  EXPECT_EQ(LoadGameServerOptions(store).opponentTimeoutSeconds, 0) << "a negative time never gives up";
}

}  // namespace
}  // namespace meldora
