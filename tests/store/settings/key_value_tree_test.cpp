/*
 * Tests KeyValueTree, which keeps keys and typed values in a SQLite file, mostly through the
 * SettingsTest fixture's registry_. A path is split at backslashes: each piece but the last names
 * a key below the base key, and the last names a value. NormalizeKeyPath, ParentPath and LeafName
 * do that split on their own. The tests cover name matching without regard to case, round trips of
 * each value type, typed reads that fall back to a default, the read-only and depth limits, and
 * bulk writes through WriteValues and ReplaceKey. They also show how raiseExceptions switches
 * between failing quietly and throwing StoreError.
 */
#include "store/key_value_tree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "settings_fixture.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;
using Names = std::vector<std::string>;

struct PathCase {
  std::string input;
  std::string expected;
};

// The normal form has one leading backslash and no trailing one; the empty path and a lone
// backslash both mean the base key.
TEST(KeyPathTest, NormalizeKeyPath) {
  const PathCase cases[] = {
      {"", ""},
      {"\\", ""},
      {"Settings", "\\Settings"},
      {"Settings\\", "\\Settings"},
      {"\\Settings", "\\Settings"},
      {"\\Player Names\\", "\\Player Names"},
      {"Software\\Tessaly Works\\Meldora", "\\Software\\Tessaly Works\\Meldora"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(KeyValueTree::NormalizeKeyPath(c.input), c.expected) << c.input;
}

// ParentPath drops the last non-empty piece and normalizes the rest, so the parent of a one-piece
// path is the base key, written as the empty string.
TEST(KeyPathTest, ParentPath) {
  const PathCase cases[] = {
      {"Level", ""},
      {"\\Level", ""},
      {"", ""},
      {"Settings\\Level", "\\Settings"},
      {"\\Settings\\Level", "\\Settings"},
      {"Chat\\Font.Name", "\\Chat"},
      {"a\\b\\c", "\\a\\b"},
      {"a\\\\b\\", "\\a"},  // empty pieces are dropped
  };
  for (const PathCase& c : cases) EXPECT_EQ(KeyValueTree::ParentPath(c.input), c.expected) << c.input;
}

// A trailing backslash is skipped, so "a\\b\\" names b.
TEST(KeyPathTest, LeafName) {
  const PathCase cases[] = {
      {"Level", "Level"},
      {"Settings\\Level", "Level"},
      {"a\\b\\c", "c"},
      {"a\\b\\", "b"},
      {"", ""},
      {"\\Level", "\\Level"},  // one piece: the whole path is the name
  };
  for (const PathCase& c : cases) EXPECT_EQ(KeyValueTree::LeafName(c.input), c.expected) << c.input;
}

// Three spellings of the same names end up as one key and one value each. The stored names keep
// the case of the first write, while the second write's 0 replaces the first's 1.
TEST_F(SettingsTest, NamesMatchWithoutRegardToCaseAndKeepTheirFirstCase) {
  registry_.WriteValue("Settings\\Top Card Counts", 1);
  registry_.WriteValue("SETTINGS\\TOP CARD COUNTS", 0);
  registry_.WriteValue("settings\\Level", std::string("Expert"));

  EXPECT_EQ(registry_.ReadInt("settings\\top card counts", 7), 0);
  EXPECT_TRUE(registry_.ValueExists("sEtTiNgS\\LEVEL"));
  EXPECT_TRUE(registry_.KeyExists("SETTINGS"));
  Names keys;
  registry_.GetKeyNames("", keys);
  EXPECT_EQ(keys, Names{"Settings"});
  Names values;
  registry_.GetValueNames("settings", values);
  // Names come back in name order: Level before Top Card Counts.
  EXPECT_EQ(values, (Names{"Level", "Top Card Counts"}));
}

TEST_F(SettingsTest, ValuesOfEveryTypeReadBackAsWritten) {
  std::vector<std::uint8_t> thousand(1000);
  // Only the low 8 bits are kept, so i = 40 gives 280 - 256 = 24, and i = 256 gives a zero byte
  // inside the data.
  for (std::size_t i = 0; i < thousand.size(); ++i) thousand[i] = static_cast<std::uint8_t>(i * 7);
  // Edge values for each type: the int32 limits, empty text, multibyte text, text with a NUL
  // inside (its length is given so the NUL is kept), and empty and zero-filled binaries.
  const RegValue values[] = {
      RegValue::Dword(0),
      RegValue::Dword(-11),
      RegValue::Dword(std::numeric_limits<std::int32_t>::max()),
      RegValue::Dword(std::numeric_limits<std::int32_t>::min()),
      RegValue::Sz(""),
      RegValue::Sz("Single Right Click"),
      RegValue::Sz("Trop d'entr\xC3\xA9" "es."),
      RegValue::Sz(std::string("nul\0inside", 10)),
      RegValue::ExpandSz("%HOME%\\music"),
      RegValue::Binary({}),
      RegValue::Binary({0, 1, 2, 0, 255, 128, 0, 0}),
      RegValue::Binary(thousand),
  };
  for (const RegValue& value : values) {
    registry_.WriteValue("Types\\Value", value);
    // The fallback differs from every entry, so a failed read cannot pass.
    EXPECT_EQ(registry_.ReadValue("Types\\Value", RegValue::Sz("fallback")), value);
  }
}

// Each C++ type maps to a stored type: bool and small integers become Dword, unsigned keeps its
// bits as a Dword, text becomes Sz, and double becomes binary.
TEST_F(SettingsTest, WriteValueStoresEachCppTypeAsItsRegistryType) {
  registry_.WriteValue("T\\Bool", true);
  registry_.WriteValue("T\\Byte", std::uint8_t{200});
  registry_.WriteValue("T\\Short", std::int16_t{-5});
  registry_.WriteValue("T\\Unsigned", 0xFFFFFFFFu);
  registry_.WriteValue("T\\Text", "Beginner");
  registry_.WriteValue("T\\Double", 2.5);

  EXPECT_EQ(registry_.ReadValue("T\\Bool", {}), RegValue::Dword(1));
  EXPECT_EQ(registry_.ReadValue("T\\Byte", {}), RegValue::Dword(200));
  EXPECT_EQ(registry_.ReadValue("T\\Short", {}), RegValue::Dword(-5));
  EXPECT_EQ(registry_.ReadValue("T\\Unsigned", {}), RegValue::Dword(-1));  // the same 32 bits
  EXPECT_EQ(registry_.ReadValue("T\\Text", {}), RegValue::Sz("Beginner"));
  // The double is stored as 8 raw bytes, and ReadDouble turns them back into 2.5.
  EXPECT_EQ(registry_.ReadValue("T\\Double", {}).bytes.size(), 8u);
  EXPECT_EQ(registry_.ReadDouble("T\\Double", 0), 2.5);
}

// ReadInt parses Sz and ExpandSz text as a whole. Trailing junk, a number outside 32 bits, binary
// data, a missing value or a missing key all give the default.
TEST_F(SettingsTest, TypedReadsConvertOrFallBack) {
  registry_.WriteValue("Settings\\Delay", "300");
  registry_.WriteValue("Settings\\Negative", "-40");
  registry_.WriteValue("Settings\\Junk", "30x");
  // 99999999999 is above the int32 maximum of 2147483647.
  registry_.WriteValue("Settings\\Huge", "99999999999");
  registry_.WriteValue("Settings\\Count", 2);
  registry_.WriteValue("Settings\\Zero", "0");
  registry_.WriteValue("Settings\\Blob", RegValue::Binary({1, 2, 3}));
  registry_.WriteValue("Settings\\Expand", RegValue::ExpandSz("12"));

  EXPECT_EQ(registry_.ReadInt("Settings\\Delay", 1), 300);
  EXPECT_EQ(registry_.ReadInt("Settings\\Negative", 1), -40);
  EXPECT_EQ(registry_.ReadInt("Settings\\Expand", 1), 12);
  EXPECT_EQ(registry_.ReadInt("Settings\\Junk", 1), 1);
  EXPECT_EQ(registry_.ReadInt("Settings\\Huge", 1), 1);
  EXPECT_EQ(registry_.ReadInt("Settings\\Blob", 1), 1);
  EXPECT_EQ(registry_.ReadInt("Settings\\Missing", 1), 1);
  EXPECT_EQ(registry_.ReadInt("Nowhere\\Missing", 1), 1);
  // ReadBool is true for a nonzero integer; "30x" does not parse, so it returns the default, here
  // true.
  EXPECT_TRUE(registry_.ReadBool("Settings\\Count", false));
  EXPECT_FALSE(registry_.ReadBool("Settings\\Zero", true));
  EXPECT_TRUE(registry_.ReadBool("Settings\\Junk", true));
  // ReadString writes a Dword as decimal text, but gives the default for binary data.
  EXPECT_EQ(registry_.ReadString("Settings\\Count", "x"), "2");
  EXPECT_EQ(registry_.ReadString("Settings\\Blob", "x"), "x");
  EXPECT_EQ(registry_.ReadDouble("Settings\\Blob", 1.5), 1.5);  // binary, but not 8 bytes
  // The untyped read hands back whatever is stored.
  EXPECT_EQ(registry_.ReadValue("Settings\\Delay", RegValue::Dword(0)), RegValue::Sz("300"));
}

TEST_F(SettingsTest, PathWithoutGroupAddressesValueUnderBaseKey) {
  // With a single piece, the value lands directly under the base key and is listed under the empty
  // key path.
  registry_.WriteValue("Level", "Expert");
  Names values;
  registry_.GetValueNames("", values);
  EXPECT_EQ(values, Names{"Level"});
  EXPECT_EQ(registry_.ReadString("\\Level", "none"), "none");  // a value named "\Level"
}

// On an empty store, lookups give defaults or false and leave the caller's list as it was, not
// cleared, and neither config folder is created.
TEST_F(SettingsTest, ReadsNeverCreateTheStore) {
  EXPECT_EQ(registry_.ReadInt("Settings\\Delay", 3), 3);
  EXPECT_FALSE(registry_.KeyExists(""));
  EXPECT_FALSE(registry_.DeleteValue("Settings\\Delay"));
  EXPECT_FALSE(registry_.DeleteKey("Settings"));
  Names list{"untouched"};
  registry_.GetKeyNames("", list);
  EXPECT_EQ(list, Names{"untouched"});
  EXPECT_FALSE(std::filesystem::exists(UserConfigDir()));
  EXPECT_FALSE(std::filesystem::exists(MachineConfigDir()));
}

TEST_F(SettingsTest, WithoutBaseKeyNothingIsWritten) {
  // A tree whose baseKey was never set writes nothing to the user store file.
  KeyValueTree bare;
  bare.WriteValue("Settings\\Delay", 5);
  EXPECT_FALSE(std::filesystem::exists(StoreFile(Scope::User)));
}

TEST_F(SettingsTest, GetKeyNamesListsSubkeysAndDeleteKeyTakesEverythingBelow) {
  registry_.WriteValue("Player Names\\PlayerName1", "Ann,3,4");
  registry_.WriteValue("Player Names\\Sub\\Deep\\Value", 1);
  registry_.WriteValue("Player Names\\Sub\\Other\\Value", 2);
  registry_.WriteValue("Settings\\Level", "Expert");
  registry_.WriteValue("Cardback\\Color0", 128);

  // GetKeyNames replaces the list with direct child keys only, so "stale" goes and Deep is not
  // listed at the top.
  Names keys{"stale"};
  registry_.GetKeyNames("", keys);
  EXPECT_EQ(keys, (Names{"Cardback", "Player Names", "Settings"}));
  registry_.GetKeyNames("Player Names\\Sub", keys);
  EXPECT_EQ(keys, (Names{"Deep", "Other"}));

  // The delete matches regardless of case and removes subkeys and values with the key; a second
  // delete finds nothing and returns false.
  EXPECT_TRUE(registry_.DeleteKey("player names"));
  EXPECT_FALSE(registry_.KeyExists("Player Names"));
  EXPECT_FALSE(registry_.ValueExists("Player Names\\Sub\\Deep\\Value"));
  EXPECT_TRUE(registry_.ValueExists("Settings\\Level"));
  EXPECT_FALSE(registry_.DeleteKey("Player Names"));

  // The key can be made again, and holds nothing from before.
  registry_.WriteValue("Player Names\\PlayerName1", "Bob,0,0");
  // A key made again by a write brings back none of its old subkeys.
  registry_.GetKeyNames("Player Names", keys);
  EXPECT_EQ(keys, Names{});
  Names values;
  registry_.GetValueNames("Player Names", values);
  EXPECT_EQ(values, Names{"PlayerName1"});
}

TEST_F(SettingsTest, DeleteKeyReachesKeysBelowOthersButNeverTheBaseKey) {
  registry_.WriteValue("Sound\\Deal\\Sound1", "deal.wav");
  registry_.WriteValue("Sound\\Meld\\Sound1", "meld.wav");
  // Both spellings of the base key are refused, so DeleteKey can never empty the whole store.
  EXPECT_FALSE(registry_.DeleteKey(""));
  EXPECT_FALSE(registry_.DeleteKey("\\"));
  EXPECT_TRUE(registry_.DeleteKey("Sound\\Deal"));
  Names keys;
  registry_.GetKeyNames("Sound", keys);
  EXPECT_EQ(keys, Names{"Meld"});
}

TEST_F(SettingsTest, DeleteValueRemovesOneValue) {
  registry_.WriteValue("Settings\\Delay", 10);
  registry_.WriteValue("Settings\\Level", "Expert");
  EXPECT_TRUE(registry_.DeleteValue("SETTINGS\\delay"));
  EXPECT_FALSE(registry_.ValueExists("Settings\\Delay"));
  EXPECT_TRUE(registry_.ValueExists("Settings\\Level"));
  EXPECT_FALSE(registry_.DeleteValue("Settings\\Delay"));
}

TEST_F(SettingsTest, ValueOfUnknownTypeReadsAsDefaultOrRaises) {
  registry_.WriteValue("Settings\\Odd", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(StoreFile(Scope::User).c_str(), &db), SQLITE_OK);
  // Sets every stored value's type to a code the store has no reading for.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE vals SET type = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  EXPECT_TRUE(registry_.ValueExists("Settings\\Odd"));
  // By default the value still exists but reads as the fallback; with raiseExceptions on, the same
  // read throws.
  EXPECT_EQ(registry_.ReadValue("Settings\\Odd", RegValue::Sz("fallback")), RegValue::Sz("fallback"));
  registry_.raiseExceptions = true;
  try {
    registry_.ReadValue("Settings\\Odd", {});
    ADD_FAILURE() << "no exception";
  } catch (const StoreError& error) {
    EXPECT_STREQ(error.what(), "Unknown data type.");
  }
}

TEST_F(SettingsTest, ValueWithoutTypeIsDroppedOrRaises) {
  // A default-constructed RegValue has no type, so the write is dropped, or it throws when
  // raiseExceptions is on; either way nothing is stored.
  RegValue typeless;
  typeless.text = "%HOME%";
  registry_.WriteValue("Settings\\Typeless", typeless);
  EXPECT_FALSE(registry_.ValueExists("Settings\\Typeless"));

  registry_.raiseExceptions = true;
  EXPECT_THROW(registry_.WriteValue("Settings\\Typeless", typeless), StoreError);
  EXPECT_FALSE(registry_.ValueExists("Settings\\Typeless"));
}

TEST_F(SettingsTest, AReadOnlyStoreRefusesWrites) {
  // The copy uses the same store, and with access ReadOnly each write throws, even before the file
  // exists, while reads still work.
  SettingsStore readOnly = registry_;
  readOnly.access = StoreAccess::ReadOnly;
  EXPECT_THROW(readOnly.WriteValue("Settings\\Delay", 1), StoreError);
  EXPECT_FALSE(std::filesystem::exists(StoreFile(Scope::User))) << "a refused write made the store";
  registry_.WriteValue("Settings\\Delay", 1);
  EXPECT_THROW(readOnly.WriteValue("Settings\\Delay", 2), StoreError);
  EXPECT_EQ(readOnly.ReadInt("Settings\\Delay", 0), 1);
}

TEST_F(SettingsTest, KeysNestedDeeperThanTheStoreAllowsAreRefused) {
  std::string path;
  // 600 nested keys are more than the store allows; the write throws and does not even leave the
  // first key k behind.
  for (int i = 0; i < 600; ++i) path += "k\\";
  try {
    registry_.WriteValue(path + "Value", 1);
    ADD_FAILURE() << "no exception";
  } catch (const StoreError& error) {
    EXPECT_STREQ(error.what(), "Too many entries.");
  }
  EXPECT_FALSE(registry_.KeyExists("k"));
}

TEST_F(SettingsTest, TheScopesLiveInStoresOfTheirOwn) {
  // MachineWide gives a tree in its own file, so the same base key and path keep the machine's
  // value apart from the user's.
  KeyValueTree machine = MachineWide();
  machine.baseKey = std::string(kProgramKey);
  machine.WriteValue("Settings\\Delay", 1);
  registry_.WriteValue("Settings\\Delay", 2);
  EXPECT_EQ(machine.ReadInt("Settings\\Delay", 0), 1);
  EXPECT_EQ(registry_.ReadInt("Settings\\Delay", 0), 2);
  EXPECT_NE(StoreFile(Scope::User), StoreFile(Scope::MachineWide));
  EXPECT_TRUE(std::filesystem::exists(StoreFile(Scope::MachineWide)));
}

TEST_F(SettingsTest, SeveralValuesInOneWrite) {
  KeyValueTree registry;
  registry.baseKey = "Software\\Test";
  // Pairs are applied in order and names match regardless of case, so "a\\one" overwrites "A\\One"
  // with 3.
  registry.WriteValues({{"A\\One", RegValue::Dword(1)}, {"B\\Two", RegValue::Sz("two")}, {"a\\one", RegValue::Dword(3)}});
  EXPECT_EQ(registry.ReadInt("A\\One", 0), 3) << "a later value of the same name wins";
  EXPECT_EQ(registry.ReadString("b\\two", ""), "two");
}

// A list rewritten whole: the old values go, the new ones come, nothing else moves;
// a list that cannot be written leaves the old one whole.
TEST_F(SettingsTest, ReplaceKeyRewritesOneKeyWhole) {
  registry_.WriteValue("Player Names\\PlayerName1", "Ann,1,0");
  registry_.WriteValue("Player Names\\PlayerName2", "Bob,0,1");
  registry_.WriteValue("Player Names\\Old\\Value", 1);
  registry_.WriteValue("Settings\\Level", "Expert");
  // ReplaceKey removes the named key with its values and subkeys and then writes the given pairs;
  // Settings is untouched.
  registry_.ReplaceKey("player names", {{"Player Names\\PlayerName1", RegValue::Sz("Bob,0,1")}});
  Names values;
  registry_.GetValueNames("Player Names", values);
  EXPECT_EQ(values, Names{"PlayerName1"});
  Names keys{"stale"};
  registry_.GetKeyNames("Player Names", keys);
  EXPECT_EQ(keys, Names{});
  EXPECT_EQ(registry_.ReadString("Player Names\\PlayerName1", ""), "Bob,0,1");
  EXPECT_EQ(registry_.ReadString("Settings\\Level", ""), "Expert");

  // A key deeper than the store allows fails the whole write.
  std::string tooDeep = "PlayerName1";
  for (int depth = 0; depth < 600; ++depth) tooDeep.insert(0, "k\\");
  // The too-deep second pair fails the whole call, so the first pair is not written either and
  // PlayerName1 keeps Bob,0,1.
  EXPECT_THROW(registry_.ReplaceKey("Player Names", {{"Player Names\\PlayerName1", RegValue::Sz("Cid,0,0")},
                                                     {"Player Names\\" + tooDeep, RegValue::Sz("Dan,0,0")}}),
               StoreError);
  EXPECT_EQ(registry_.ReadString("Player Names\\PlayerName1", ""), "Bob,0,1");
}

}  // namespace
}  // namespace meldora
