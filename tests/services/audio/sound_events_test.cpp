// The events' sound files as stored and edited.
#include <gtest/gtest.h>

#include <memory>

#include "services/audio/media_players.h"
#include "services/audio/sound_events.h"
#include "store/settings_store.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

// gtest builds a new fixture for each test. folders is declared before store, so it already exists
// when MakeSettingsStore runs.
class SoundSettingsTest : public ::testing::Test {
 protected:
  testing_support::ProgramFolders folders{"meldora-sound"};
  SettingsStore store = MakeSettingsStore();
};

constexpr int kDeal = 0;
constexpr int kLoseHand = 6;
constexpr int kWinHand = 13;

// Adds the names in order and ignores what Add returns, so any name past the third is dropped
// without notice.
SoundEvent Files(std::initializer_list<const char*> files) {
  SoundEvent event;
  for (const char* file : files) event.Add(file);
  return event;
}

// Nothing stored or an empty first value: the defaults. "<none>": silence.
// Otherwise the files up to the first empty one.
TEST_F(SoundSettingsTest, EventsAreReadAsStored) {
  // The expectations below read Win Hand as event 13, Take Huge Pile as 11 and Mixed Canasta as 8.
  // The empty Highscore value should fall back to its default.
  store.WriteValue("Sound\\Win Hand1", "<none>");
  store.WriteValue("Sound\\Highscore1", "");
  store.WriteValue("Sound\\Take Huge Pile1", "/sounds/a.wav");
  store.WriteValue("Sound\\Take Huge Pile2", "b.wav");
  store.WriteValue("Sound\\Take Huge Pile3", "");
  store.WriteValue("Sound\\Mixed Canasta1", "one.wav");
  store.WriteValue("Sound\\Mixed Canasta2", "");
  store.WriteValue("Sound\\Mixed Canasta3", "three.wav");
  const SoundEvents events = LoadSoundEvents(store);
  EXPECT_EQ(events[kDeal], Files({"shufl.wav"}));
  EXPECT_EQ(events[kWinHand], SoundEvent{});
  EXPECT_EQ(events[5], Files({"exelnt.wav"}));
  EXPECT_EQ(events[11], Files({"/sounds/a.wav", "b.wav"}));
  // Mixed Canasta3 is never read, because the second value is already empty.
  EXPECT_EQ(events[8], Files({"one.wav"})) << "reading stops at the first empty value";
  EXPECT_EQ(events[kLoseHand], SoundEvent{}) << "the losing events have no sound of their own";
}

TEST_F(SoundSettingsTest, EveryEventHasItsDefault) {
  const SoundEvents events = LoadSoundEvents(store);
  for (int index = 0; index < kSoundEventCount; ++index) {
    SCOPED_TRACE(kSoundEventDefs[index].name);
    // Each event must equal its default, and count must be 1 exactly when its definition names a
    // default file.
    EXPECT_EQ(events[index], DefaultSoundEvent(index));
    EXPECT_EQ(events[index].count, kSoundEventDefs[index].defaultFile ? 1 : 0);
  }
}

// Writing replaces the whole key: a silent event is stored as "<none>", so it
// stays silent instead of getting its default back at the next start.
TEST_F(SoundSettingsTest, SavedEventsComeBackTheSame) {
  // A stale third value. After saving a two-file Deal, reading it with the fallback "gone" shows
  // that it was removed.
  store.WriteValue("Sound\\Deal3", "stale.wav");
  SoundEvents events = LoadSoundEvents(store);
  events[kDeal] = Files({"/x/1.wav", "2.wav"});
  events[kWinHand] = SoundEvent{};
  events[kLoseHand] = Files({"boo.wav"});
  SoundSettings settings;
  settings.music = true;
  settings.musicType = kSingleMusicFile;
  settings.musicFile = "/music/tune.mid";
  settings.jukeboxDir = "/music";
  SaveSoundSettings(store, settings, events);

  EXPECT_EQ(store.ReadSettingString("Sound\\Win Hand1", ""), "<none>");
  EXPECT_EQ(store.ReadSettingString("Sound\\Deal3", "gone"), "gone");
  EXPECT_EQ(LoadSoundEvents(store), events);
  // The folder given here is only a fallback; it is ignored because a jukebox folder was saved.
  EXPECT_EQ(LoadSoundSettings(store, "/elsewhere"), settings);
}

TEST_F(SoundSettingsTest, SettingsDefaultsAndTheJukeboxFolderWithoutTrailingSlash) {
  SoundSettings defaults = LoadSoundSettings(store, "/usr/share/meldora/music");
  EXPECT_TRUE(defaults.sound);
  EXPECT_FALSE(defaults.music);
  EXPECT_EQ(defaults.musicType, kJukeboxFolder);
  EXPECT_EQ(defaults.musicFile, "ARCADIA.MID");
  EXPECT_EQ(defaults.jukeboxDir, "/usr/share/meldora/music");
  // A stored folder that ends in a slash comes back without it.
  store.WriteValue("Music\\Dir", "/home/ann/midi/");
  EXPECT_EQ(LoadSoundSettings(store, "/x").jukeboxDir, "/home/ann/midi");
}

// At most three files; removing one moves the later ones up.
TEST(SoundEventTest, AddAndRemove) {
  SoundEvent event = Files({"a.wav", "b.wav", "c.wav"});
  // A fourth Add returns false and leaves the three files as they were.
  EXPECT_FALSE(event.Add("d.wav"));
  EXPECT_EQ(event.count, 3);
  event.Remove(0);
  EXPECT_EQ(event, Files({"b.wav", "c.wav"}));
  event.Remove(0);
  EXPECT_EQ(event, Files({"c.wav"})) << "removing the first of two leaves the second";
  // An index past the last file changes nothing.
  event.Remove(5);
  EXPECT_EQ(event.count, 1);
}

}  // namespace
}  // namespace meldora
