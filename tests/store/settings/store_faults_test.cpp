// The store under faults on purpose: the game starts, reads and writes, and goes on.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "settings_fixture.h"
#include "store/migrate.h"
#include "store/settings_table.h"
#include "store/store_start.h"
#include "support/faults.h"
#include "support/store_lock.h"

namespace meldora {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::SettingsTest;
using Run = std::function<int(std::ostream&)>;

constexpr int kStoredDelay = 123;
constexpr int kDefaultDelay = 300;

fs::path UserStore() { return StoreFile(Scope::User); }

// The store of a player who has played before: brought up to date, one setting of their own,
// and nothing beside it but the database itself.
void PlaceStore() {
  SettingsStore registry = MakeSettingsStore();
  registry.WriteValue(kVersionSetting, kSettingsVersion);
  registry.WriteValue("Settings\\Delay", kStoredDelay);
}

// A start, a setting read, a dialog's write and the close's write. The report names what the
// player was told and what was read.
int PlayARun(std::ostream& report) {
  SettingsStore registry = MakeSettingsStore();
  StartSettingsStore(registry, [&](const std::string& text) { report << "told: " << text << '\n'; });
  report << "delay " << registry.ReadSettingInt("Settings\\Delay") << '\n';
  registry.WriteValue("Settings\\Delay", 456);
  registry.WriteValue("Settings\\Resolution", "0,0,640x480");
  return 0;
}

int Count(const std::string& text, const std::string& word) {
  int count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// The user runs with the store's folder open to all, and `readOnly` (the folder or the store) not.
ChildResult RunWithReadOnly(const fs::path& readOnly, const Run& run) {
  testing_support::OpenToEveryone(UserConfigDir().parent_path(), UserConfigDir());
  testing_support::MakeReadOnly(readOnly);
  return testing_support::RunAsUser(run);
}

struct WriteFault {
  std::string name;
  // Puts the fault in place around the run, which goes on in a child process.
  std::function<ChildResult(const Run& run)> runUnderFault;
};

void PrintTo(const WriteFault& param, std::ostream* out) { *out << param.name; }

class StoreFaultTest : public SettingsTest, public ::testing::WithParamInterface<WriteFault> {};

// The store can be read but not written: the player's settings are read, the first failed
// write is told in words, the others are not, and the run ends as it should.
TEST_P(StoreFaultTest, ReadsGoOnAndTheFirstFailedWriteIsTold) {
  PlaceStore();
  WriteFile(DataDir() / "autosave.mel", "the last game");
  const ChildResult result = GetParam().runUnderFault(PlayARun);
  EXPECT_EQ(result.status, 0) << result.report;
  EXPECT_NE(result.report.find("delay " + std::to_string(kStoredDelay) + "\n"), std::string::npos) << result.report;
  EXPECT_EQ(Count(result.report, "told: "), 1) << result.report;
  EXPECT_NE(result.report.find("told: Meldora cannot save its settings in " + UserStore().string() + " ("),
            std::string::npos)
      << result.report;
  EXPECT_EQ(FileNames(DataDir()), std::vector<std::string>{"autosave.mel"});
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreFaultTest,
    ::testing::Values(
        WriteFault{"ReadOnlyFolder", [](const Run& run) { return RunWithReadOnly(UserConfigDir(), run); }},
        WriteFault{"ReadOnlyStore", [](const Run& run) { return RunWithReadOnly(UserStore(), run); }},
        WriteFault{"FullDisk",
                   [](const Run& run) {
                     return testing_support::RunInChild([&](std::ostream& report) {
                       report << "disk: " << testing_support::MakeDiskFull(UserConfigDir(), PlaceStore) << '\n';
                       return run(report);
                     });
                   }},
        WriteFault{"WriteLockedByAnotherCopy",
                   [](const Run& run) {
                     testing_support::OtherProcess otherCopy([](const std::function<void()>& stay) {
                       testing_support::StoreLock lock(UserStore(), testing_support::StoreLock::kWrite);
                       stay();
                     });
                     return testing_support::RunInChild(run);
                   }}),
    [](const ::testing::TestParamInfo<WriteFault>& param) { return param.param.name; });

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

// The store beside its damaged self, kept under a dated name.
fs::path KeptStore(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("settings.sqlite.damaged-" + Today()) &&
        !entry.path().filename().string().ends_with("-wal"))
      return entry.path();
  return {};
}

struct Damage {
  std::string name;
  std::function<void(const fs::path& store)> damage;
};

void PrintTo(const Damage& param, std::ostream* out) { *out << param.name; }

class DamagedStoreTest : public SettingsTest, public ::testing::WithParamInterface<Damage> {};

// A damaged store is moved aside, whole, with what it had beside it, and the run starts on a
// fresh store that it can write; the player is told where the old one is.
TEST_P(DamagedStoreTest, IsKeptAsideAndAFreshOneTakesItsPlace) {
  PlaceStore();
  GetParam().damage(UserStore());
  WriteFile(UserConfigDir() / "settings.sqlite-wal", "a log of the damaged store");
  WriteFile(DataDir() / "autosave.mel", "the last game");
  WriteFile(OldSettingsDir() / "meldora.ini", "[Meldora Settings]\nVersion=350\n");
  const std::string damaged = ReadFile(UserStore());

  std::ostringstream report;
  EXPECT_EQ(PlayARun(report), 0);

  const fs::path kept = KeptStore(UserConfigDir());
  ASSERT_FALSE(kept.empty()) << report.str();
  EXPECT_EQ(ReadFile(kept), damaged);
  EXPECT_EQ(ReadFile(kept.string() + "-wal"), "a log of the damaged store");
  EXPECT_EQ(report.str(), "told: The settings file " + UserStore().string() +
                              " was damaged and could not be read. It has been kept as " + kept.string() +
                              ", and Meldora starts with fresh settings.\ndelay " + std::to_string(kDefaultDelay) +
                              "\n");
  EXPECT_EQ(registry_.ReadInt("Settings\\Delay", 0), 456);
  EXPECT_EQ(registry_.ReadInt(kVersionSetting, 0), kSettingsVersion);
  EXPECT_EQ(FileNames(DataDir()), std::vector<std::string>{"autosave.mel"}) << "the old settings came over again";
  EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kSound);
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedStoreTest,
    ::testing::Values(Damage{"NotADatabase",
                             [](const fs::path& store) {
                               std::ofstream(store, std::ios::binary) << std::string(20000, 'x');
                             }},
                      // The first page is sound, so the damage shows only when a read reaches it.
                      Damage{"TornInTheMiddle",
                             [](const fs::path& store) {
                               std::vector<std::pair<std::string, RegValue>> filler;
                               for (int i = 0; i < 300; ++i)
                                 filler.emplace_back("Filler\\Value" + std::to_string(i),
                                                     RegValue::Sz(std::string(100, 'v')));
                               MakeSettingsStore().WriteValues(filler);
                               std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
                               file.seekp(4096 + 8);
                               file << std::string(2000, '\xA5');
                             }}),
    [](const ::testing::TestParamInfo<Damage>& param) { return param.param.name; });

TEST_F(SettingsTest, ALockedOrUnreadableStoreIsNotTakenForADamagedOne) {
  PlaceStore();
  {
    testing_support::StoreLock lock(UserStore(), testing_support::StoreLock::kWhole);
    EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kUnreadable);
  }
  EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kSound);
  fs::remove(UserStore());
  EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kMissing);
  fs::create_directory(UserStore());
  EXPECT_EQ(ExamineStore(Scope::User), StoreCondition::kUnreadable);
}

}  // namespace
}  // namespace meldora
