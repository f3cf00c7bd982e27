/*
 * Table-driven checks of how the folder functions choose a location from the environment: an
 * override variable first, then an XDG base variable, then a folder under HOME. ExpectFolders pins
 * HOME and, for each case, sets or unsets the two variables through ScopedEnv before calling the
 * function under test, so each case sees only its own values. The machine-wide and old-settings
 * folders are checked separately, including that an older variable name is still honoured when the
 * newer one is unset.
 */
#include "store/paths.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace meldora {
namespace {

using testing_support::ScopedEnv;
namespace fs = std::filesystem;

// One row: a label printed on failure, the override and XDG values (nullopt leaves that variable
// unset), and the path the function must return.
struct FolderCase {
  const char* what;
  std::optional<std::string> overrideDir;
  std::optional<std::string> xdgDir;
  fs::path expected;
};

// Runs each case with HOME=/home/tester and only the given variables set.
void ExpectFolders(const char* overrideName, const char* xdgName, fs::path (*folder)(),
                   const std::vector<FolderCase>& cases) {
  ScopedEnv home("HOME", "/home/tester");
  for (const FolderCase& c : cases) {
    // The guards are made inside the loop so each is restored at the end of its iteration, and no
    // case leaks a variable into the next.
    ScopedEnv overridden(overrideName, c.overrideDir);
    ScopedEnv xdg(xdgName, c.xdgDir);
    EXPECT_EQ(folder(), c.expected) << c.what;
  }
}

TEST(PathsTest, UserConfigDirFollowsOverrideThenXdgThenHome) {
  // These rows show that an empty override counts as unset and that a relative XDG value falls
  // through to HOME, e.g. "rel" gives /home/tester/.config/meldora.
  ExpectFolders("MELDORA_CONFIG_DIR", "XDG_CONFIG_HOME", UserConfigDir,
                {
                    {"override", "/tmp/cfg", "/xdg", "/tmp/cfg"},
                    {"xdg", std::nullopt, "/xdg", "/xdg/meldora"},
                    {"empty override", "", "/xdg", "/xdg/meldora"},
                    {"home", std::nullopt, std::nullopt, "/home/tester/.config/meldora"},
                    {"relative xdg is ignored", std::nullopt, "rel", "/home/tester/.config/meldora"},
                });
}

TEST(PathsTest, DataDirFollowsOverrideThenXdgThenHome) {
  ExpectFolders("MELDORA_DATA_DIR", "XDG_DATA_HOME", DataDir,
                {
                    {"override", "/tmp/data", "/xdg", "/tmp/data"},
                    {"xdg", std::nullopt, "/xdg", "/xdg/meldora"},
                    {"home", std::nullopt, std::nullopt, "/home/tester/.local/share/meldora"},
                });
}

TEST(PathsTest, MachineAndOldSettingsFoldersHaveTheirDefaults) {
  ScopedEnv machine("MELDORA_MACHINE_CONFIG_DIR", std::nullopt);
  ScopedEnv oldSettings("MELDORA_OLD_SETTINGS_DIR", std::nullopt);
  ScopedEnv windows("MELDORA_WINDOWS_DIR", std::nullopt);
  // With the old-settings variables unset, OldSettingsDir follows the config override, so /tmp/cfg
  // is what it must return.
  ScopedEnv config("MELDORA_CONFIG_DIR", "/tmp/cfg");
  EXPECT_EQ(MachineConfigDir(), fs::path("/etc/xdg/meldora"));
  EXPECT_EQ(OldSettingsDir(), fs::path("/tmp/cfg"));
  {
    ScopedEnv machineSet("MELDORA_MACHINE_CONFIG_DIR", "/opt/site");
    ScopedEnv windowsSet("MELDORA_WINDOWS_DIR", "/tmp/win");
    EXPECT_EQ(MachineConfigDir(), fs::path("/opt/site"));
    EXPECT_EQ(OldSettingsDir(), fs::path("/tmp/win")) << "the variable's old name is still taken";
    // Set while MELDORA_WINDOWS_DIR is still /tmp/win from above, so both names are present at
    // once.
    ScopedEnv oldSettingsSet("MELDORA_OLD_SETTINGS_DIR", "/tmp/old");
    EXPECT_EQ(OldSettingsDir(), fs::path("/tmp/old")) << "the new name wins";
  }
}

}  // namespace
}  // namespace meldora
