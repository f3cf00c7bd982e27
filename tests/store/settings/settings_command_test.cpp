/*
 * Drives RunSettingsCommand with argument lists and checks its exit code, what it writes to the
 * two captured streams and what it leaves in the user or machine-wide store. Run empties both
 * streams before every call, so each check sees that call's output alone. As the tests use them,
 * exit code 0 means success, 1 a missing value or key or a store failure, and 2 bad usage with a
 * "usage:" message on the error stream.
 */
#include "meldora-cli/settings_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "settings_fixture.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;
using Args = std::vector<std::string>;

class SettingsCommandTest : public SettingsTest {
 protected:
  int Run(const Args& args) {
    out_.str("");
    err_.str("");
    return RunSettingsCommand(args, out_, err_);
  }
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(SettingsCommandTest, SetStoresNumbersAsIntegersUnlessAskedForText) {
  struct Case {
    Args args;
    RegValue stored;
  };
  // A value that parses whole as an integer is stored as a number, negative included; --string,
  // non-numbers, a lone "-" and the empty string store text. The 11-digit number is accepted only
  // with --string; without it, it is a usage error.
  const Case cases[] = {
      {{"set", "Settings\\Delay", "250"}, RegValue::Dword(250)},
      {{"set", "Settings\\Delay", "-3"}, RegValue::Dword(-3)},
      {{"set", "Settings\\Delay", "250", "--string"}, RegValue::Sz("250")},
      {{"set", "Settings\\Delay", "Expert"}, RegValue::Sz("Expert")},
      {{"set", "Settings\\Delay", "-"}, RegValue::Sz("-")},
      {{"set", "Settings\\Delay", ""}, RegValue::Sz("")},
      {{"set", "Settings\\Delay", "12345678901", "--string"}, RegValue::Sz("12345678901")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 0) << err_.str();
    EXPECT_EQ(registry_.ReadValue("Settings\\Delay", {}), c.stored) << c.args[2];
  }
}

TEST_F(SettingsCommandTest, GetPrintsTheValueAlone) {
  registry_.WriteValue("Settings\\Delay", 250);
  registry_.WriteValue("Settings\\Level", "Expert");
  registry_.WriteValue("Settings\\Blob", RegValue::Binary({0, 255, 16}));
  // Key lookup ignores case: "settings\\delay" finds the value written as "Settings\\Delay".
  EXPECT_EQ(Run({"get", "settings\\delay"}), 0);
  EXPECT_EQ(out_.str(), "250\n");
  EXPECT_EQ(Run({"get", "Settings\\Level"}), 0);
  EXPECT_EQ(out_.str(), "Expert\n");
  // Binary values print as "hex:" and comma-separated two-digit lowercase bytes, e.g. {0, 255, 16}
  // gives "hex:00,ff,10".
  EXPECT_EQ(Run({"get", "Settings\\Blob"}), 0);
  EXPECT_EQ(out_.str(), "hex:00,ff,10\n");
  // A missing value exits 1 and prints nothing on the output stream.
  EXPECT_EQ(Run({"get", "Settings\\Missing"}), 1);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(SettingsCommandTest, MachineOptionWorksOnTheMachineWideStore) {
  EXPECT_EQ(Run({"--machine", "set", "Settings\\Delay", "100"}), 0) << err_.str();
  // The machine-wide write must not create the user's store file.
  EXPECT_FALSE(std::filesystem::exists(StoreFile(Scope::User)));
  EXPECT_EQ(MachineWide().ReadInt("Settings\\Delay", 0), 100);
  // The store's own read falls back to the machine-wide value because the user has none.
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 100);
  EXPECT_EQ(Run({"--machine", "get", "Settings\\Delay"}), 0);
  EXPECT_EQ(out_.str(), "100\n");
}

TEST_F(SettingsCommandTest, GetShowsTheValueTheGameReads) {
  // The machine-wide value while the user has none, then the user's.
  EXPECT_EQ(Run({"--machine", "set", "Settings\\Delay", "100"}), 0) << err_.str();
  EXPECT_EQ(Run({"get", "Settings\\Delay"}), 0);
  EXPECT_EQ(out_.str(), "100\n");
  registry_.WriteValue("Settings\\Delay", 250);
  EXPECT_EQ(Run({"get", "Settings\\Delay"}), 0);
  EXPECT_EQ(out_.str(), "250\n");
  // With --machine, get reads only the machine-wide store and ignores the user's 250.
  EXPECT_EQ(Run({"--machine", "get", "Settings\\Delay"}), 0);
  EXPECT_EQ(out_.str(), "100\n");
  registry_.WriteValue("Settings\\Level", "Expert");
  EXPECT_EQ(Run({"--machine", "get", "Settings\\Level"}), 1) << "the user's value is not machine-wide";
}

TEST_F(SettingsCommandTest, ListShowsSubkeysThenValues) {
  registry_.WriteValue("Settings\\Level", "Expert");
  registry_.WriteValue("Settings\\Delay", 250);
  registry_.WriteValue("Settings\\Sub\\Deep", 1);
  registry_.WriteValue("Cardback\\Color0", 128);
  EXPECT_EQ(Run({"list", "Settings"}), 0);
  // Subkeys come first with a trailing backslash, then values as name=value, each group sorted by
  // name; only direct children appear, so Sub's value Deep is not listed. With no key, the root's
  // subkeys are listed.
  EXPECT_EQ(out_.str(), "Sub\\\nDelay=250\nLevel=Expert\n");
  EXPECT_EQ(Run({"list"}), 0);
  EXPECT_EQ(out_.str(), "Cardback\\\nSettings\\\n");
  EXPECT_EQ(Run({"list", "Nowhere"}), 1);
  EXPECT_NE(err_.str().find("Nowhere"), std::string::npos);
}

TEST_F(SettingsCommandTest, DeleteRemovesValuesAndKeys) {
  registry_.WriteValue("Settings\\Delay", 250);
  registry_.WriteValue("Player Names\\PlayerName1", "Ann,0,0");
  EXPECT_EQ(Run({"delete", "Settings\\Delay"}), 0);
  EXPECT_FALSE(registry_.ValueExists("Settings\\Delay"));
  // Deleting what is already gone exits 1.
  EXPECT_EQ(Run({"delete", "Settings\\Delay"}), 1);
  EXPECT_EQ(Run({"delete-key", "Player Names"}), 0);
  EXPECT_FALSE(registry_.KeyExists("Player Names"));
  EXPECT_EQ(Run({"delete-key", "Player Names"}), 1);
  // "\\" names the root, which delete-key refuses, leaving Settings in place.
  EXPECT_EQ(Run({"delete-key", "\\"}), 1);
  EXPECT_TRUE(registry_.KeyExists("Settings"));
}

TEST_F(SettingsCommandTest, BadUsageIsExplained) {
  // Covers no or an unknown command, wrong argument counts, an integer too large without --string,
  // --string on get, an unknown option and an option with no command.
  const Args cases[] = {
      {},
      {"frobnicate"},
      {"get"},
      {"get", "a", "b"},
      {"set", "Settings\\Delay"},
      {"set", "Settings\\Delay", "1", "2"},
      {"set", "Settings\\Delay", "12345678901"},
      {"list", "a", "b"},
      {"get", "Settings\\Delay", "--string"},
      {"--bogus", "get", "Settings\\Delay"},
      {"--machine"},
  };
  for (const Args& args : cases) {
    EXPECT_EQ(Run(args), 2) << (args.empty() ? "(nothing)" : args[0]);
    EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  }
  // None of the refused calls created the user's store file.
  EXPECT_FALSE(std::filesystem::exists(StoreFile(Scope::User)));
}

TEST_F(SettingsCommandTest, StoreFailuresAreReported) {
  // A regular file where the machine-wide folder should be: the store cannot be made.
  WriteFile(MachineConfigDir(), "not a folder");
  EXPECT_EQ(Run({"--machine", "set", "Settings\\Delay", "1"}), 1);
  EXPECT_NE(err_.str().find("Can't open file."), std::string::npos);
}

}  // namespace
}  // namespace meldora
