/*
 * Tests MigrateSettings, which compares the stored settings version with the old program's ini and
 * acts on what it finds. Depending on the version it copies or imports the ini, renames it
 * meldora.ini.imported, and deletes old program files and saved games from older versions, then
 * stores the current version. MigrationTest sets up an old program folder and saved games, then
 * compares the folder listings afterwards. Other suites show that a store deleted for a reset does
 * not bring the ini over twice, and that a store which exists but cannot be read is never
 * migrated. The last tests cover how ImportIniSettings and IniFile read ini text.
 */
#include "store/migrate.h"

#include <gtest/gtest.h>

#include "core/rules/game_state.h"
#include "core/savegame/saved_game_format.h"
#include "settings_fixture.h"
#include "store/settings_table.h"
#include "store/store_start.h"
#include "support/faults.h"
#include "support/store_lock.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// The ini an old program leaves, with the given Version and the four settings that
// ExpectImportedValues checks.
std::string IniWithVersion(int version) {
  return "[Meldora Settings]\nVersion=" + std::to_string(version) +
         "\nMusic=Off\nSound=Yes\nNumber of Canastas=Two\nNumber of Cards=One\n";
}

class MigrationTest : public SettingsTest {
 protected:
  // The old program keeps its ini in OldSettingsDir; one version's migration copies it into
  // DataDir.
  fs::path WindowsIni() const { return OldSettingsDir() / "meldora.ini"; }
  fs::path ProgramIni() const { return DataDir() / "meldora.ini"; }

  // The DLL and readme files next to the ini show which old files a version deletes.
  void PlaceOldProgram(int version) {
    WriteFile(WindowsIni(), IniWithVersion(version));
    for (const char* name : {"MEL640.DLL", "MEL800.DLL", "MEL1024.DLL", "README.TXT"})
      WriteFile(OldSettingsDir() / name, "x");
  }

  // Two saved games, one with an upper-case name, plus two .txt decoys and a folder whose name
  // ends in .mel; only the two files count as saved games.
  void PlaceSavedGames() {
    for (const char* name : {"autosave.mel", "LOST1.MEL", "notes.txt", "game.mel.txt"})
      WriteFile(DataDir() / name, "x");
    fs::create_directories(DataDir() / "folder.mel");
  }

  // An import writes Background Color even from an empty section, so its presence marks that an
  // import ran.
  bool Imported() const { return registry_.ValueExists("Settings\\Background Color"); }

  void ExpectImportedValues() const {
    EXPECT_EQ(registry_.ReadSettingInt("Settings\\Background Color"), 128);
    EXPECT_FALSE(registry_.ReadSettingBool("Settings\\Music"));
    EXPECT_TRUE(registry_.ReadSettingBool("Settings\\Sound"));
    EXPECT_EQ(registry_.ReadSettingInt("Settings\\Number of Canastas"), 2);
    EXPECT_EQ(registry_.ReadSettingInt("Settings\\Number of Cards"), 1);
  }

  void ExpectCurrentVersion() const { EXPECT_EQ(registry_.ReadValue(kVersionSetting, {}), RegValue::Dword(50001)); }
};

const Names kOldProgramFolder = {"MEL1024.DLL", "MEL640.DLL", "MEL800.DLL", "README.TXT", "meldora.ini"};
// The old settings file once it has been brought over.
const Names kImportedOldProgramFolder = {"MEL1024.DLL", "MEL640.DLL", "MEL800.DLL", "README.TXT",
                                         "meldora.ini.imported"};
const Names kSavedGamesFolder = {"LOST1.MEL", "autosave.mel", "folder.mel", "game.mel.txt", "notes.txt"};
// What remains once saved games are gone: the .txt files and the folder.
const Names kWithoutSavedGames = {"folder.mel", "game.mel.txt", "notes.txt"};

// With no ini and no stored version, migration writes only Settings\Version and leaves the saved
// games alone.
TEST_F(MigrationTest, FreshInstallOnlyWritesTheVersion) {
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  Names keys;
  registry_.GetKeyNames("", keys);
  EXPECT_EQ(keys, Names{"Settings"});
  Names values;
  registry_.GetValueNames("Settings", values);
  EXPECT_EQ(values, Names{"Version"});
  EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder);
}

TEST_F(MigrationTest, Version299CopiesTheIniToTheProgramFolderAndImports) {
  PlaceOldProgram(299);
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  ExpectImportedValues();
  EXPECT_EQ(ReadFile(ProgramIni()), IniWithVersion(299));
  EXPECT_EQ(FileNames(OldSettingsDir()), kImportedOldProgramFolder);
  Names program = kSavedGamesFolder;
  // The copy sorts after game.mel.txt and before notes.txt, at index 4.
  program.insert(program.begin() + 4, "meldora.ini");
  EXPECT_EQ(FileNames(DataDir()), program);
}

TEST_F(MigrationTest, Version299CopyIsSkippedWhenBothFoldersAreOne) {
  // Points DataDir at the old folder; the ini there then keeps its name and content, and its
  // settings are still imported.
  testing_support::ScopedEnv sameFolder("MELDORA_DATA_DIR", OldSettingsDir().string());
  PlaceOldProgram(299);
  MigrateSettings(registry_);
  EXPECT_EQ(ReadFile(WindowsIni()), IniWithVersion(299));
  ExpectImportedValues();
}

TEST_F(MigrationTest, Version300Imports) {
  PlaceOldProgram(300);
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  ExpectImportedValues();
  EXPECT_FALSE(fs::exists(ProgramIni()));
  EXPECT_EQ(FileNames(OldSettingsDir()), kImportedOldProgramFolder);
  EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder);
}

// Version 350 deletes the DLLs and the ini but keeps README.TXT, and deletes the saved games.
TEST_F(MigrationTest, Version350DeletesOldFilesAndSavedGamesThenImports) {
  PlaceOldProgram(350);
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  ExpectImportedValues();
  EXPECT_EQ(FileNames(OldSettingsDir()), Names{"README.TXT"});
  EXPECT_EQ(FileNames(DataDir()), kWithoutSavedGames);
}

// Version 41000 imports nothing, but still renames the ini and deletes the saved games.
TEST_F(MigrationTest, Version41000DeletesSavedGamesOnly) {
  PlaceOldProgram(41000);
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  EXPECT_FALSE(Imported());
  EXPECT_EQ(FileNames(OldSettingsDir()), kImportedOldProgramFolder);
  EXPECT_EQ(FileNames(DataDir()), kWithoutSavedGames);
}

// A stored version below 41499 takes priority over the ini, so the 299 ini is neither copied nor
// imported.
TEST_F(MigrationTest, StoredVersionBelow41499DeletesSavedGamesWithoutLookingAtTheIni) {
  registry_.WriteValue(kVersionSetting, 41000);
  PlaceOldProgram(299);
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  EXPECT_FALSE(Imported());
  EXPECT_FALSE(fs::exists(ProgramIni()));
  EXPECT_EQ(FileNames(DataDir()), kWithoutSavedGames);
}

TEST_F(MigrationTest, CurrentVersionChangesNothing) {
  // The current version counts whether stored as a number or as text, and it is left as stored.
  for (const RegValue& stored : {RegValue::Dword(50001), RegValue::Sz("50001")}) {
    registry_.WriteValue(kVersionSetting, stored);
    PlaceOldProgram(350);
    PlaceSavedGames();
    MigrateSettings(registry_);
    EXPECT_EQ(registry_.ReadValue(kVersionSetting, {}), stored);
    EXPECT_FALSE(Imported());
    EXPECT_EQ(FileNames(OldSettingsDir()), kOldProgramFolder);
    EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder);
  }
}

// The second start finds the current version stored and touches nothing, not even a newly placed
// ini or the Music value changed in between.
TEST_F(MigrationTest, SecondStartChangesNothing) {
  PlaceOldProgram(350);
  MigrateSettings(registry_);
  registry_.WriteValue("Settings\\Music", true);
  PlaceOldProgram(350);
  PlaceSavedGames();
  MigrateSettings(registry_);
  EXPECT_TRUE(registry_.ReadSettingBool("Settings\\Music"));
  EXPECT_EQ(FileNames(OldSettingsDir()), kOldProgramFolder);
  EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder);
}

// Without Version the ini is treated as if there were no old program.
TEST_F(MigrationTest, IniWithoutVersionIsIgnored) {
  WriteFile(WindowsIni(), "[Meldora Settings]\nMusic=Off\n");
  PlaceSavedGames();
  MigrateSettings(registry_);
  ExpectCurrentVersion();
  EXPECT_FALSE(Imported());
  EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder);
}

// A saved game in the current format; the seeded Random makes it the same on each run.
std::string CurrentSavedGame() {
  Random random(7);
  return WriteSavedGame(GameState{}, random);
}

// Older versions' saved games cannot be loaded and go; a game this version loads stays, and so
// does anything that is not a saved game's file.
TEST_F(MigrationTest, OnlyTheSavedGamesOfOlderVersionsAreDeleted) {
  PlaceOldProgram(41000);
  WriteFile(DataDir() / "autosave.mel", CurrentSavedGame());
  // Only autosave.mel, written by this version, is kept; the two hand-written headers and the
  // cut-off one are deleted, whatever the case of their extension.
  WriteFile(DataDir() / "older.mel", "MeldoraSavedGame 410 0 ");
  WriteFile(DataDir() / "later.MEL", "MeldoraSavedGame 4150 0 ");
  WriteFile(DataDir() / "short.mel", "MeldoraSaved");
  MigrateSettings(registry_);
  EXPECT_EQ(FileNames(DataDir()), Names{"autosave.mel"});
}

fs::path UserStore() { return StoreFile(Scope::User); }

// Deleting the store is the usual way to reset the settings. The next start finds no version,
// but the old file was brought over once and is not brought over again, and whatever happens
// to it, no saved game is lost. Played once where the old file can be marked as brought over,
// once where its folder is read-only (as a user, since root writes anywhere).
struct SettingsReset {
  // Used as the test instance's name.
  std::string name;
  // Whether the old program folder is made read-only, so the ini cannot be renamed.
  bool iniFolderReadOnly;
};

void PrintTo(const SettingsReset& param, std::ostream* out) { *out << param.name; }

class SettingsResetTest : public MigrationTest, public ::testing::WithParamInterface<SettingsReset> {};

TEST_P(SettingsResetTest, KeepsEverySavedGame) {
  PlaceOldProgram(41000);
  fs::create_directories(DataDir());
  fs::create_directories(UserConfigDir());
  // Starts once, writes two saved games, deletes the user store and starts again, then reports the
  // data folder listing and the stored version as text, so the result can come back from a child
  // process.
  const auto resetOnce = [&](std::ostream& report) {
    const StoreNotice quiet = [](const std::string&) {};
    SettingsStore first = MakeSettingsStore();
    StartSettingsStore(first, quiet);
    WriteFile(DataDir() / "autosave.mel", CurrentSavedGame());
    WriteFile(DataDir() / "Ann.mel", CurrentSavedGame());
    fs::remove(UserStore());
    SettingsStore second = MakeSettingsStore();
    StartSettingsStore(second, quiet);
    for (const std::string& name : FileNames(DataDir())) report << name << ' ';
    report << "| version " << AsInt(second.ReadValue(kVersionSetting, {})).value_or(0);
    return 0;
  };
  testing_support::ChildResult result;
  // The read-only case opens the folders to everyone and runs the reset as a normal user in a
  // child process.
  if (GetParam().iniFolderReadOnly) {
    const fs::path root = UserConfigDir().parent_path();
    for (const fs::path& folder : {DataDir(), OldSettingsDir(), UserConfigDir()})
      testing_support::OpenToEveryone(root, folder);
    testing_support::MakeReadOnly(OldSettingsDir());
    result = testing_support::RunAsUser(resetOnce);
  } else {
    std::ostringstream report;
    result.status = resetOnce(report);
    result.report = report.str();
  }
  EXPECT_EQ(result.status, 0);
  // Both saved games survive the second start, and the version is current again.
  EXPECT_EQ(result.report, "Ann.mel autosave.mel | version 50001");
  // An ini that could not be renamed stays as it was.
  EXPECT_EQ(FileNames(OldSettingsDir()), GetParam().iniFolderReadOnly ? kOldProgramFolder : kImportedOldProgramFolder);
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(MigrationTest, SettingsResetTest,
                         ::testing::Values(SettingsReset{"TheOldFileIsMarkedAsBroughtOver", false},
                                           SettingsReset{"TheOldFileCannotBeMarked", true}),
                         [](const ::testing::TestParamInfo<SettingsReset>& param) { return param.param.name; });

// A store that is there but cannot be read just now is not a new one: its old settings were
// brought over long ago, and bringing them over again would delete the saved games and
// overwrite the player's settings. Each case plays its fault around the start's migration.
using Migrate = std::function<int()>;
struct UnreadableStore {
  std::string name;
  std::function<int(const Migrate& migrate)> migrateUnderFault;  // 0 when the start went on
};

void PrintTo(const UnreadableStore& param, std::ostream* out) { *out << param.name; }

class UnreadableStoreTest : public MigrationTest, public ::testing::WithParamInterface<UnreadableStore> {};

// Fills the store file with 8192 bytes of text, so the file exists but is no longer a database.
void OverwriteWithText(const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(8192, 'x'); }

TEST_P(UnreadableStoreTest, IsNeverMigrated) {
  // The store holds the current version while an old ini and saved games wait beside it; a
  // migration that took the store for a new one would import and delete them.
  registry_.WriteValue(kVersionSetting, kSettingsVersion);
  PlaceOldProgram(350);
  PlaceSavedGames();
  const int status = GetParam().migrateUnderFault([] {
    SettingsStore registry = MakeSettingsStore();
    MigrateSettings(registry);
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FileNames(DataDir()), kSavedGamesFolder) << "saved games deleted";
  EXPECT_EQ(FileNames(OldSettingsDir()), kOldProgramFolder) << "old files deleted";
  EXPECT_FALSE(fs::exists(ProgramIni()));
}

INSTANTIATE_TEST_SUITE_P(
    MigrationTest, UnreadableStoreTest,
    ::testing::Values(
        UnreadableStore{"LockedByAnotherCopy",
                        [](const Migrate& migrate) {
                          // Another process holds a lock on the whole store file while migrate
                          // runs.
                          testing_support::OtherProcess otherCopy([](const std::function<void()>& stay) {
                            testing_support::StoreLock lock(UserStore(), testing_support::StoreLock::kWhole);
                            stay();
                          });
                          return migrate();
                        }},
        UnreadableStore{"Damaged",
                        [](const Migrate& migrate) {
                          OverwriteWithText(UserStore());
                          return migrate();
                        }},
        UnreadableStore{"AFolderInItsPlace",
                        [](const Migrate& migrate) {
                          fs::remove(UserStore());
                          // A directory now sits at the store's path.
                          fs::create_directory(UserStore());
                          return migrate();
                        }},
        UnreadableStore{"InAFolderTheUserCannotWrite",
                        [](const Migrate& migrate) {
                          const fs::path root = UserConfigDir().parent_path();
                          testing_support::OpenToEveryone(root, DataDir());
                          testing_support::OpenToEveryone(root, OldSettingsDir());
                          testing_support::OpenToEveryone(root, UserConfigDir());
                          // The config folder is made read-only for the user that runs the
                          // migration.
                          testing_support::MakeReadOnly(UserConfigDir());
                          return testing_support::RunAsUser([&](std::ostream&) { return migrate(); }).status;
                        }}),
    [](const ::testing::TestParamInfo<UnreadableStore>& param) { return param.param.name; });

struct ImportCase {
  std::string ini;
  std::string path;
  RegValue expected;
};

TEST_F(SettingsTest, ImportTurnsIniEntriesIntoSettings) {
  const std::string section = "[Meldora Settings]\n";
  // The cases run in order on one store. An empty section still writes Background Color 128 and
  // Music 1, and of two entries for a name the first wins. Entries outside the section and comment
  // lines are ignored, and a name matches regardless of case and the spaces around it.
  const ImportCase cases[] = {
      {section, "Settings\\Background Color", RegValue::Dword(128)},
      {section, "Settings\\Music", RegValue::Dword(1)},
      {section + "Music=Off", "Settings\\Music", RegValue::Dword(0)},
      {section + "Music=on", "Settings\\Music", RegValue::Dword(0)},
      {section + "Music=Yes", "Settings\\Music", RegValue::Dword(0)},
      {section + "Sound=No", "Settings\\Sound", RegValue::Dword(0)},
      {section + "Sound=yes", "Settings\\Sound", RegValue::Dword(0)},
      {section, "Settings\\AutoSave", RegValue::Dword(1)},
      {section + "Canasta Required=No", "Settings\\Canasta Required", RegValue::Dword(0)},
      {section + "Draw Extra=No", "Settings\\Draw Extra", RegValue::Dword(0)},
      {section + "Three Block=Yes", "Settings\\Three Block", RegValue::Dword(1)},
      {section + "Add to Canasta=No", "Settings\\Add to Canasta", RegValue::Dword(0)},
      {section + "Top card counts=No", "Settings\\Top Card Counts", RegValue::Dword(0)},
      {section + "Initial block=No", "Settings\\Initial Block", RegValue::Dword(0)},
      {section + "Natural pair=No", "Settings\\Natural Pair", RegValue::Dword(0)},
      {section, "Settings\\Number of Canastas", RegValue::Dword(1)},
      {section + "Number of Canastas=Two", "Settings\\Number of Canastas", RegValue::Dword(2)},
      {section + "Number of Canastas=one", "Settings\\Number of Canastas", RegValue::Dword(2)},
      {section + "Number of Cards=Two", "Settings\\Number of Cards", RegValue::Dword(2)},
      {section + "Number of Cards=One", "Settings\\Number of Cards", RegValue::Dword(1)},
      {section + "music = Off ", "Settings\\Music", RegValue::Dword(0)},
      {section + "Music=On\nMusic=Off", "Settings\\Music", RegValue::Dword(1)},
      {"[Other]\nMusic=Off\n" + section, "Settings\\Music", RegValue::Dword(1)},
      {section + "[Other]\nMusic=Off", "Settings\\Music", RegValue::Dword(1)},
      {"Music=Off\n" + section, "Settings\\Music", RegValue::Dword(1)},
      {section + "; Music=Off", "Settings\\Music", RegValue::Dword(1)},
      {"[Meldora Settings]\r\nMusic=On\r\nNumber of Cards=One\r\n", "Settings\\Music", RegValue::Dword(1)},
      {"[Meldora Settings]\r\nMusic=On\r\nNumber of Cards=One\r\n", "Settings\\Number of Cards", RegValue::Dword(1)},
      {"\xEF\xBB\xBF[Meldora Settings]\nSound=No", "Settings\\Sound", RegValue::Dword(0)},
  };
  for (const ImportCase& c : cases) {
    ImportIniSettings(registry_, IniFile::Parse(c.ini));
    EXPECT_EQ(registry_.ReadValue(c.path, {}), c.expected) << c.ini;
  }
}

TEST(IniFileTest, ReadsIntegersAndText) {
  const IniFile ini = IniFile::Parse(
      "[Meldora Settings]\r\nVersion=299\r\nBad=12a\r\n[meldora settings]\r\nName=Last Player\r\nEmpty=\r\n");
  // Section and key names match regardless of case, so Name is found under the second header. An
  // integer followed by text gives the default, and an empty value reads as empty text.
  EXPECT_EQ(ini.ReadInteger("Meldora Settings", "Version", 0), 299);
  EXPECT_EQ(ini.ReadInteger("MELDORA SETTINGS", "version", 0), 299);
  EXPECT_EQ(ini.ReadInteger("Meldora Settings", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("Meldora Settings", "Missing", 7), 7);
  EXPECT_EQ(ini.ReadString("Meldora Settings", "Name", "x"), "Last Player");
  EXPECT_EQ(ini.ReadString("Meldora Settings", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Other", "Name", "x"), "x");
}

TEST_F(SettingsTest, IniWithCrLfLineEndsMigrates) {
  // Version=300 has to parse despite the CR before the line end; otherwise no import would run and
  // Background Color would be missing.
  WriteFile(OldSettingsDir() / "meldora.ini",
            "[Meldora Settings]\r\nVersion=300\r\nMusic=On\r\nNumber of Canastas=One\r\n");
  MigrateSettings(registry_);
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Background Color"), 128);
  EXPECT_TRUE(registry_.ReadSettingBool("Settings\\Music"));
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Number of Canastas"), 1);
}

TEST_F(SettingsTest, MissingIniFileCannotBeOpened) {
  // Open gives an empty optional when the file does not exist.
  EXPECT_FALSE(IniFile::Open(OldSettingsDir() / "meldora.ini").has_value());
}

}  // namespace
}  // namespace meldora
