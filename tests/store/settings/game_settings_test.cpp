/*
 * Checks that game rules and play options load from and save to the settings store. An empty store
 * gives the defaults, saved rules read back equal, and a name matches whatever its case. The
 * stored Level and Mouse Options texts choose the level and the number of discard clicks.
 */
#include "store/game_settings.h"

#include "settings_fixture.h"

namespace meldora {
namespace {

class GameSettingsTest : public testing_support::SettingsTest {};

TEST_F(GameSettingsTest, NothingStoredPlaysTheDefaults) {
  const SettingsStore store = MakeSettingsStore();
  EXPECT_EQ(LoadRules(store), RuleSettings{});
  const PlayOptions options = LoadPlayOptions(store);
  EXPECT_EQ(options.level, kBeginner);
  EXPECT_EQ(options.aggression, 50);
  EXPECT_EQ(options.delayMs, 300);
  EXPECT_EQ(options.discardClicks, 1);
  EXPECT_TRUE(options.showTurns);
}

TEST_F(GameSettingsTest, RulesRoundTripUnderTheirStoredNames) {
  SettingsStore store = MakeSettingsStore();
  SaveRules(store, HoyleRules());
  EXPECT_EQ(LoadRules(store), HoyleRules());
  EXPECT_EQ(store.ReadInt("Settings\\Number of Canastas", 0), 2);
  // The old ini import writes some names in another case: it is the same value.
  store.WriteValue("Settings\\Top card counts", false);
  EXPECT_FALSE(LoadRules(store).topCardCounts);
}

TEST_F(GameSettingsTest, LevelAndMouseOption) {
  SettingsStore store = MakeSettingsStore();
  // Any Level text other than Beginner or Advanced reads as Expert, as the last pair shows.
  for (const auto& [name, level] : {std::pair{"Beginner", kBeginner}, {"Advanced", kAdvanced}, {"Expert", kExpert},
                                    {"anything", kExpert}}) {
    store.WriteValue("Settings\\Level", std::string(name));
    EXPECT_EQ(LoadPlayOptions(store).level, level) << name;
  }
  // Double Right Click gives two discard clicks; the default is one.
  store.WriteValue("Settings\\Mouse Options", std::string("Double Right Click"));
  EXPECT_EQ(LoadPlayOptions(store).discardClicks, 2);
}

}  // namespace
}  // namespace meldora
