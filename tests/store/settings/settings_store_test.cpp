/*
 * Tests the settings store's reads against its table of defaults and a machine-wide fallback: a
 * user value wins, a missing one is served from the machine-wide store under its own key, and with
 * neither the table default is returned. Typed reads of the wrong kind throw. Further checks cover
 * the table itself, rule settings read and written through it, fonts kept as separate Font.*
 * values, and reading the machine-wide store from a read-only folder without creating files.
 */
#include "store/settings_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/rules/rules.h"
#include "settings_fixture.h"
#include "store/settings_table.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;
namespace fs = std::filesystem;

TEST_F(SettingsTest, MachineWideValueServesUntilTheUserHasOne) {
  KeyValueTree machine = MachineWide();
  machine.WriteValue("Settings\\Delay", 100);
  machine.WriteValue("Settings\\Level", "Expert");

  // Lookup ignores case: "settings\\level" finds the machine-wide "Settings\\Level".
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 100);
  EXPECT_EQ(registry_.ReadSetting("settings\\level", {}), RegValue::Sz("Expert"));

  registry_.WriteValue("Settings\\Delay", 700);
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 700);
  EXPECT_EQ(machine.ReadInt("Settings\\Delay", 0), 100);  // writes go to the user only
}

TEST_F(SettingsTest, FallbackReadLeavesTheRegistryAsItWas) {
  MachineWide().WriteValue("Settings\\Delay", 100);
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 100);
  // The fallback read does not switch registry_ to the machine-wide scope or key, so the write
  // after it still goes to the user's store file.
  EXPECT_EQ(registry_.scope, Scope::User);
  EXPECT_EQ(registry_.baseKey, kProgramKey);
  registry_.WriteValue("Settings\\Level", "Advanced");
  EXPECT_FALSE(MachineWide().ValueExists("Settings\\Level"));
  EXPECT_TRUE(fs::exists(StoreFile(Scope::User)));
}

TEST_F(SettingsTest, MachineWideStoreIsOnlyReadUnderItsOwnKey) {
  KeyValueTree wrongKey = MachineWide();
  // Machine-wide values under the program's key are not looked at, so the read gives the table
  // default of 300.
  wrongKey.baseKey = std::string(kProgramKey);
  wrongKey.WriteValue("Settings\\Delay", 100);
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 300);
}

TEST_F(SettingsTest, UserValueOfAnotherTypeHidesTheMachineWideOne) {
  MachineWide().WriteValue("Settings\\Delay", 100);
  registry_.WriteValue("Settings\\Delay", RegValue::Binary({1}));
  // A binary user value still counts as present and hides the machine-wide 100, but it is no
  // number, so the default 300 comes back.
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 300);
}

TEST_F(SettingsTest, SettingStoredAsTextReadsAsNumber) {
  registry_.WriteValue("Settings\\Delay", "300");
  // ReadSetting returns the stored text as it is; only ReadSettingInt turns "450" into 450, for
  // user and machine-wide values alike.
  EXPECT_EQ(registry_.ReadSetting("Settings\\Delay", RegValue::Dword(0)), RegValue::Sz("300"));
  registry_.WriteValue("Settings\\Delay", "450");
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 450);
  MachineWide().WriteValue("Settings\\Aggression", "75");
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Aggression"), 75);
}

// Root may write any folder, so the read runs in a child that gives root up first.
TEST_F(SettingsTest, MachineWideStoreIsReadFromAReadOnlyFolderWithoutLeavingFiles) {
  MachineWide().WriteValue("Settings\\Delay", 100);
  constexpr auto kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  // root_ keeps its owner's write bit while the machine-wide folder loses every write bit.
  fs::permissions(root_, kReadOnlyFolder | fs::perms::owner_write);
  fs::permissions(MachineConfigDir(), kReadOnlyFolder);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // A root child switches to group and user 65534 so the read-only folder really refuses writes;
    // the exit code is 2 if that switch fails, 0 if the read gives 100, else 1. _exit skips the
    // child's exit handlers.
    constexpr uid_t kNobody = 65534;
    if (getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const SettingsStore registry = MakeSettingsStore();
    _exit(registry.ReadSettingInt("Settings\\Delay") == 100 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reader status " << status;
  // Only the store's own file is present afterwards, so the read created no other file in the
  // folder.
  EXPECT_EQ(FileNames(MachineConfigDir()), std::vector<std::string>{"settings.sqlite"});
}

struct DefaultCase {
  std::string path;
  SettingDefault expected;
};

// Chooses the typed reader by the alternative the expected value holds: int, then bool, else
// string.
SettingDefault ReadAsTyped(const SettingsStore& registry, const std::string& path, const SettingDefault& like) {
  if (std::holds_alternative<int>(like)) return registry.ReadSettingInt(path);
  if (std::holds_alternative<bool>(like)) return registry.ReadSettingBool(path);
  return registry.ReadSettingString(path);
}

TEST_F(SettingsTest, NothingStoredGivesTheTableDefaults) {
  const DefaultCase cases[] = {
      {"Settings\\Version", 0},
      {"Settings\\Background Color", 32768},
      {"Settings\\Mouse Options", std::string("Single Right Click")},
      {"Settings\\Select Player on startup", true},
      {"Settings\\Music", false},
      {"Settings\\Delay", 300},
      {"Settings\\Level", std::string("Beginner")},
      {"Music\\File", std::string("ARCADIA.MID")},
      {"Cardback\\Color0", 128},
      {"Cardback\\Color1", 16512},
      {"Cardback\\Pattern1", 0},
      {"Cardback\\Filename0", std::string()},
      {"cardback\\type1", 0},
      {"Player Names\\PlayerName12", std::string()},
      {"Network\\Chat on Top", true},
  };
  for (const DefaultCase& c : cases) EXPECT_EQ(ReadAsTyped(registry_, c.path, c.expected), c.expected) << c.path;
}

TEST_F(SettingsTest, RuleSettingsDefaultToTheRulesDefaults) {
  const RuleSettings defaults;
  RuleSettings read;
  // Each rule field is read with the reader its isCount selects into a default-built RuleSettings;
  // equality then shows the table's defaults match the rules' own.
  for (const RuleField& field : RuleFields()) {
    const std::string path(field.settingPath);
    SetRule(read, field, field.isCount ? registry_.ReadSettingInt(path) : registry_.ReadSettingBool(path));
  }
  EXPECT_EQ(read, defaults);
}

TEST_F(SettingsTest, StoredRuleSettingsOverrideTheirDefaults) {
  const RuleSettings hoyle = HoyleRules();
  // Every field of the Hoyle rules goes into the user store; reading them back must give the same
  // settings.
  for (const RuleField& field : RuleFields()) registry_.WriteValue(field.settingPath, GetRule(hoyle, field));
  RuleSettings read;
  for (const RuleField& field : RuleFields()) {
    const std::string path(field.settingPath);
    SetRule(read, field, field.isCount ? registry_.ReadSettingInt(path) : registry_.ReadSettingBool(path));
  }
  EXPECT_EQ(read, hoyle);
}

TEST(SettingsTableTest, EveryValueHasOneRow) {
  const std::vector<SettingDef>& table = SettingsTable();
  for (const SettingDef& row : table) {
    // Numbered rows are probed with a "1" suffix, as the bare name does not match; comparing
    // addresses shows this row is the first match, so no earlier row claims its name.
    const std::string probe = row.numbered ? row.path + "1" : row.path;
    EXPECT_EQ(&FindSetting(probe), &row) << row.path << " is also held by an earlier row";
  }
  for (const RuleField& field : RuleFields())
    EXPECT_NO_THROW(FindSetting(field.settingPath)) << field.settingPath;
}

TEST(SettingsTableTest, FindSettingMatchesNamesAndNumbersOnly) {
  EXPECT_EQ(FindSetting("settings\\top card counts").path, "Settings\\Top Card Counts");
  // "Cardback\\Pattern0" matches the numbered row, while "Cardback\\Color1" is a row of its own;
  // below, a bare numbered name, a non-digit suffix, a number no row has and a number on an
  // unnumbered name each throw.
  EXPECT_EQ(FindSetting("Cardback\\Pattern0").path, "Cardback\\Pattern");
  EXPECT_EQ(FindSetting("Cardback\\Color1").path, "Cardback\\Color1");
  for (const char* unknown : {"Cardback\\Pattern", "Cardback\\PatternX", "Cardback\\Color2", "Settings\\Nothing",
                              "Settings\\Level2", "Level"})
    EXPECT_THROW(FindSetting(unknown), std::invalid_argument) << unknown;
}

TEST_F(SettingsTest, TableReadsOfTheWrongKindAreProgrammingErrors) {
  // Reading a text setting as a number, or a number as a bool, throws logic_error.
  EXPECT_THROW(registry_.ReadSettingInt("Settings\\Level"), std::logic_error);
  EXPECT_THROW(registry_.ReadSettingBool("Settings\\Delay"), std::logic_error);
  EXPECT_THROW(registry_.ReadSettingString("Music\\Dir"), std::logic_error);  // its reader supplies the default
  EXPECT_EQ(registry_.ReadSettingString("Music\\Dir", "/usr/share/meldora"), "/usr/share/meldora");
}

TEST_F(SettingsTest, FontsRoundTripAndDefault) {
  // With nothing stored, ReadFont gives a default StoredFont, whose height, name and size are
  // checked next.
  EXPECT_EQ(registry_.ReadFont("Chat"), StoredFont{});
  const StoredFont defaults;
  EXPECT_EQ(defaults.height, -11);
  EXPECT_EQ(defaults.name, "MS Sans Serif");
  EXPECT_EQ(defaults.size, 8);

  const StoredFont chat{0x0000FF, -13, "DejaVu Sans", 2, 10, true, false, true, false};
  const StoredFont lobby{0x00FF00, -9, "Liberation Mono", 1, 7, false, true, false, true};
  registry_.WriteFont("Chat", chat);
  registry_.WriteFont("Lobby", lobby);
  EXPECT_EQ(registry_.ReadFont("Chat"), chat);
  // Font lookups ignore case in the key name.
  EXPECT_EQ(registry_.ReadFont("lobby"), lobby);
  EXPECT_EQ(registry_.ReadValue("Chat\\Font.Name", {}), RegValue::Sz("DejaVu Sans"));
  EXPECT_EQ(registry_.ReadValue("Chat\\Font.Bold", {}), RegValue::Dword(1));
  EXPECT_EQ(registry_.ReadValue("Chat\\Font.Height", {}), RegValue::Dword(-13));
  std::vector<std::string> names;
  registry_.GetValueNames("Chat", names);
  // Each font is kept as nine values named Font.<field> under its key, listed here in name order;
  // Bold reads back as Dword 1.
  EXPECT_EQ(names, (std::vector<std::string>{"Font.Bold", "Font.Color", "Font.Height", "Font.Italic", "Font.Name",
                                             "Font.Pitch", "Font.Size", "Font.StrikeOut", "Font.Underline"}));
}

TEST_F(SettingsTest, FontFallsBackToMachineWideValues) {
  MachineWide().WriteValue("Lobby\\Font.Name", "Noto Sans");
  MachineWide().WriteValue("Lobby\\Font.Italic", true);
  StoredFont expected;
  expected.name = "Noto Sans";
  expected.italic = true;
  // Each machine-wide value fills only its own field; every other field keeps its StoredFont
  // default.
  EXPECT_EQ(registry_.ReadFont("Lobby"), expected);
}

}  // namespace
}  // namespace meldora
