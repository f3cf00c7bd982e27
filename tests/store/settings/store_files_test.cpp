// Stores written by earlier versions of the game, and the store's files changing under it.
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "store/records.h"
#include "store/settings_table.h"

namespace meldora {
namespace {

namespace fs = std::filesystem;
using testing_support::SettingsTest;

// Folder of stored fixture databases, fixed at build time through MELDORA_STORE_FIXTURES; both
// tests that read earlier stores copy from it.
const fs::path kFixtures = MELDORA_STORE_FIXTURES;

// The config folders are made first because copy_file does not create parent folders; copy_file
// also fails when a file already sits at the target, so this must run before anything writes
// either store.
void PlaceFixtures() {
  fs::create_directories(UserConfigDir());
  fs::create_directories(MachineConfigDir());
  fs::copy_file(kFixtures / "user_settings.sqlite", StoreFile(Scope::User));
  fs::copy_file(kFixtures / "machine_settings.sqlite", StoreFile(Scope::MachineWide));
}

// One expected value: the path as the test asks for it, which need not match the stored name's
// case, and the typed value it must read back as.
struct StoredCase {
  std::string path;
  RegValue value;
};

// The fixtures were written before the store was rewritten: every type, names in mixed case,
// a font, the player list, and machine-wide defaults.
TEST_F(SettingsTest, StoresWrittenByEarlierVersionsReadAsTheyWereWritten) {
  PlaceFixtures();
  const StoredCase cases[] = {
      {"Settings\\Version", RegValue::Dword(50001)},
      {"Settings\\Delay", RegValue::Dword(250)},
      {"settings\\LEVEL", RegValue::Sz("Expert")},
      {"Settings\\Show Highscores", RegValue::Dword(0)},
      {"Network\\Proxy Port", RegValue::Dword(-8080)},
      {"Odd Case\\MiXeD Name", RegValue::Sz("Keeps its Case")},
      {"Paths\\Save Folder", RegValue::ExpandSz("%HOME%/Meldora Saves")},
      {"Window\\Blob", RegValue::Binary({0x00, 0xff, 0x10, 0x80})},
      {"Window\\Empty Blob", RegValue::Binary({})},
      {"Settings\\Empty Text", RegValue::Sz("")},
      {"Settings\\Umlaut", RegValue::Sz("K\xc3\xb6nig \xe2\x99\xa0")},
      {"Player Names\\PlayerName1", RegValue::Sz("Ann,10,2")},
  };
  // Each case puts its path into the failure message, so a mismatch names the value that read
  // wrong.
  for (const StoredCase& c : cases) EXPECT_EQ(registry_.ReadValue(c.path, RegValue{}), c.value) << c.path;
  // An exact comparison holds here because 1.25 is five quarters, which a binary double stores
  // without rounding.
  EXPECT_EQ(registry_.ReadDouble("Window\\Zoom", 0), 1.25);

  std::vector<std::string> names;
  // The folder is asked for in lower case, yet the name comes back with its stored case: lookups
  // fold case, names keep theirs.
  registry_.GetValueNames("odd case", names);
  EXPECT_EQ(names, std::vector<std::string>{"MiXeD Name"});

  // Fields not set here keep StoredFont's defaults, and those must match what the fixture stored
  // too.
  StoredFont font;
  font.name = "DejaVu Sans";
  font.size = 11;
  font.bold = true;
  EXPECT_EQ(registry_.ReadFont("Fonts\\Status"), font);

  // Both scopes are placed, so the fallback shows: delay reads the user's 250, and card speed,
  // with no user value to win, reads the machine-wide 7.
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Delay"), 250) << "the user's value comes first";
  EXPECT_EQ(registry_.ReadSettingInt("Settings\\Card Speed"), 7) << "then the machine-wide one";

  // Written to as before: the store takes new values beside the old ones.
  registry_.WriteValue("Settings\\Delay", 100);
  // The player list is read and rewritten inside one Update, so the added player lands in the same
  // pass that read the two stored ones.
  registry_.Update([](TreeUpdate& update) {
    std::vector<Player> players = ReadStoredPlayers(update);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].name, "Ann");
    // With one win and no losses, Cid becomes the third entry and is read back below as
    // PlayerName3 with the text "Cid,1,0".
    players.push_back({"Cid", WinRatio(1, 0)});
    WriteStoredPlayers(update, players, 0);
  });
  // A store opened afresh shows the writes reached the file and did not stay in registry_.
  SettingsStore another = MakeSettingsStore();
  EXPECT_EQ(another.ReadInt("Settings\\Delay", 0), 100);
  EXPECT_EQ(another.ReadString("Player Names\\PlayerName3", ""), "Cid,1,0");
}

// Another program may replace or remove the store while a tree holds it open.
TEST_F(SettingsTest, AStoreReplacedUnderAnOpenTreeIsReadAnew) {
  registry_.WriteValue("Settings\\Delay", 1);
  ASSERT_EQ(registry_.ReadInt("Settings\\Delay", 0), 1);

  // The replacement is copied beside the store and renamed over it, so the swap happens in one
  // step while registry_ still holds the old file open.
  const fs::path replacement = StoreFile(Scope::User).string() + ".new";
  fs::copy_file(kFixtures / "user_settings.sqlite", replacement);
  fs::rename(replacement, StoreFile(Scope::User));
  // 250 is the fixture's delay, so this read came from the new file, not from the 1 written
  // before.
  EXPECT_EQ(registry_.ReadInt("Settings\\Delay", 0), 250);
  registry_.WriteValue("Settings\\Delay", 2);
  EXPECT_EQ(MakeSettingsStore().ReadInt("Settings\\Delay", 0), 2) << "the write went to the new store";

  // Once the file is gone the value reads as missing, not unreadable, and the next write makes a
  // new store that holds only what is written after.
  fs::remove(StoreFile(Scope::User));
  EXPECT_EQ(registry_.LookUpValue("Settings\\Delay").state, ValueState::kMissing);
  registry_.WriteValue("Settings\\Level", "Expert");
  EXPECT_EQ(MakeSettingsStore().ReadString("Settings\\Level", ""), "Expert");
  EXPECT_FALSE(MakeSettingsStore().ValueExists("Settings\\Delay"));
}

// Collects every StoreFault the store reports during one test, in order.
class FaultObserverTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    SetStoreFaultObserver([this](const StoreFault& fault) { faults_.push_back(fault); });
  }
  void TearDown() override {
    // The observer captures this fixture, so it is cleared before the fixture goes away and no
    // later store fault can reach a dead faults_.
    SetStoreFaultObserver({});
    SettingsTest::TearDown();
  }
  std::vector<StoreFault> faults_;
};

TEST_F(FaultObserverTest, IsToldWhatFailedWhereButNeverAValue) {
  registry_.WriteValue("Settings\\Secretish", "a value never told");
  EXPECT_TRUE(faults_.empty()) << "a sound store has no faults";

  // Overwriting the store with bytes that are no database makes the next read fail, then the write
  // fail, giving exactly two faults: read, then write.
  WriteFile(StoreFile(Scope::User), std::string(20000, 'x'));
  EXPECT_EQ(registry_.LookUpValue("Settings\\Secretish").state, ValueState::kUnreadable);
  registry_.onWriteError = [](const std::string&) {};
  registry_.WriteValue("Settings\\Secretish", "another value never told");

  ASSERT_EQ(faults_.size(), 2u);
  EXPECT_EQ(faults_[0].action, "read");
  EXPECT_EQ(faults_[1].action, "write");
  for (const StoreFault& fault : faults_) {
    EXPECT_EQ(fault.file, StoreFile(Scope::User).string());
    EXPECT_FALSE(fault.reason.empty());
    // Both written values contain "never told", so its absence from every reason shows that fault
    // text carries no values.
    EXPECT_EQ(fault.reason.find("never told"), std::string::npos);
  }
}

TEST_F(FaultObserverTest, IsToldOfADamagedStoreMovedAside) {
  WriteFile(StoreFile(Scope::User), std::string(20000, 'x'));
  ASSERT_EQ(ExamineStore(Scope::User), StoreCondition::kDamaged);
  const MovedStore moved = registry_.MoveAside();
  ASSERT_TRUE(moved.keptAs);
  ASSERT_FALSE(faults_.empty());
  EXPECT_EQ(faults_.back().action, "move aside");
  // The reason for the move must name the path the damaged store was kept under.
  EXPECT_NE(faults_.back().reason.find(moved.keptAs->string()), std::string::npos);
}

}  // namespace
}  // namespace meldora
