// Which sound an event plays and which song comes next.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>

#include "media_fakes.h"
#include "services/audio/media_players.h"
#include "support/program_folders.h"

namespace meldora::testing {
namespace {

namespace fs = std::filesystem;

class MediaPlayersTest : public ::testing::Test {
 protected:
  MediaPlayersTest() {
    fs::create_directories(folders.root() / "sounds");
    fs::create_directories(jukebox);
    auto dice = std::make_unique<DictatedRandom>();
    random = dice.get();
    players = std::make_unique<MediaPlayers>(device, std::move(dice), MediaFoldersIn(folders.root()),
                                             [this](std::function<void()> f) { posted.push_back(std::move(f)); });
  }

  // Runs what the device's thread handed over, as the window's event loop would.
  void RunPosted() {
    while (!posted.empty()) {
      std::function<void()> f = std::move(posted.front());
      posted.pop_front();
      f();
    }
  }

  fs::path Song(const std::string& name) {
    const fs::path file = jukebox / name;
    std::ofstream(file) << "MThd";
    return file;
  }

  void PlayJukebox() {
    SoundSettings settings;
    settings.music = true;
    settings.musicType = kJukeboxFolder;
    settings.jukeboxDir = jukebox.string();
    players->TakeOver(settings);
  }

  testing_support::ProgramFolders folders{"meldora-media"};
  fs::path jukebox = folders.root() / "jukebox";
  std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
  DictatedRandom* random = nullptr;
  std::deque<std::function<void()>> posted;
  std::unique_ptr<MediaPlayers> players;
};

TEST_F(MediaPlayersTest, AnEventPlaysTheFileTheDicePick) {
  SoundEvent& event = players->events[13];
  event = SoundEvent{};
  event.Add("clap.wav");
  event.Add("/elsewhere/cheer.wav");
  event.Add("sub/dir.wav");
  random->draws = {1, 0, 2};
  for (int i = 0; i < 3; ++i) players->PlaySoundEvent(13);
  EXPECT_EQ(random->ranges, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(device->effects, (std::vector<std::string>{"/elsewhere/cheer.wav",
                                                        (folders.root() / "sounds" / "clap.wav").string(),
                                                        "sub/dir.wav"}))
      << "a name without a folder is one of our sounds; a path is taken as it is";
}

TEST_F(MediaPlayersTest, SilentWhenSoundsAreOffOrTheEventHasNone) {
  players->PlaySoundEvent(6);  // "Lose Hand" has no sound of its own
  players->PlaySoundEvent(15);
  players->PlaySoundEvent(-1);
  players->settings.sound = false;
  players->PlaySoundEvent(0);
  EXPECT_TRUE(device->effects.empty());
  EXPECT_TRUE(random->ranges.empty());
  players->settings.sound = true;
  players->PlaySoundEvent(0);
  EXPECT_EQ(device->effects, std::vector<std::string>{(folders.root() / "sounds" / "shufl.wav").string()});
}

TEST_F(MediaPlayersTest, SingleFilePlaysOverAndOver) {
  const fs::path tune = Song("tune.mid");
  SoundSettings settings;
  settings.music = true;
  settings.musicType = kSingleMusicFile;
  settings.musicFile = tune.string();
  players->TakeOver(settings);
  device->EndSong();
  RunPosted();
  EXPECT_EQ(device->songs, (std::vector<std::string>{tune.string(), tune.string()}));

  // A file that is not there plays nothing.
  settings.musicFile = "missing.mid";
  players->TakeOver(settings);
  EXPECT_EQ(device->songs.size(), 2u);
}

TEST_F(MediaPlayersTest, TheDefaultMusicFileIsOneOfOurs) {
  fs::create_directories(folders.root() / "music");
  std::ofstream(folders.root() / "music" / "ARCADIA.MID") << "MThd";
  SoundSettings settings;
  settings.music = true;
  settings.musicType = kSingleMusicFile;
  players->TakeOver(settings);
  EXPECT_EQ(device->songs, std::vector<std::string>{(folders.root() / "music" / "ARCADIA.MID").string()});
}

// The folder's MIDI files in name order, shuffled by as many swaps as there are
// files; the list is made again after its last song.
TEST_F(MediaPlayersTest, JukeboxShufflesTheFolderAndStartsAgainAfterTheLastSong) {
  const fs::path a = Song("a.mid");
  const fs::path b = Song("B.MID");
  const fs::path c = Song("c.mid");
  Song("notes.txt");
  Song("d.midi");
  // In name order B.MID, a.mid, c.mid; the swaps (0,2) (1,1) (0,1) give c a B, c a B, a c B.
  random->draws = {0, 2, 1, 1, 0, 1};
  PlayJukebox();
  EXPECT_EQ(players->playlist, (std::vector<fs::path>{a, c, b}));
  EXPECT_EQ(device->songs, std::vector<std::string>{a.string()});
  EXPECT_EQ(players->playlistPos, 1);
  device->EndSong();
  RunPosted();
  device->EndSong();
  RunPosted();
  EXPECT_EQ(players->playlistPos, -1) << "the list is made again before the next song";
  random->draws = {2, 0, 0, 0, 0, 0};  // B a c becomes c a B
  device->EndSong();
  RunPosted();
  EXPECT_EQ(device->songs, (std::vector<std::string>{a.string(), c.string(), b.string(), c.string()}));
}

TEST_F(MediaPlayersTest, JukeboxSkipsSongsThatWentMissing) {
  const fs::path a = Song("a.mid");
  const fs::path b = Song("b.mid");
  const fs::path c = Song("c.mid");
  random->draws = {0, 0, 0, 0, 0, 0};  // the list stays in name order
  PlayJukebox();
  fs::remove(b);
  device->EndSong();
  RunPosted();
  EXPECT_EQ(device->songs, (std::vector<std::string>{a.string(), c.string()}));
  // All gone but one: the list ends without a song, is made afresh, and plays what is left.
  fs::remove(c);
  device->EndSong();
  RunPosted();
  EXPECT_EQ(device->songs.back(), a.string());
}

TEST_F(MediaPlayersTest, JukeboxWithoutMidiFilesPlaysNothingAndSaysNothing) {
  Song("readme.txt");
  PlayJukebox();
  EXPECT_TRUE(device->songs.empty());
  EXPECT_TRUE(players->playlist.empty());
  SoundSettings settings = players->settings;
  settings.jukeboxDir = (folders.root() / "no such folder").string();
  players->TakeOver(settings);
  EXPECT_TRUE(device->songs.empty());
}

// The end of a song that was replaced meanwhile, or one that comes after the
// music was switched off at the end of the program, starts nothing.
TEST_F(MediaPlayersTest, LateSongEndsStartNothing) {
  const fs::path a = Song("a.mid");
  PlayJukebox();
  device->EndSong();  // a's end, reported on the mixer's thread
  players->NextMusic();  // meanwhile the player chose the next song himself
  RunPosted();
  EXPECT_EQ(device->songs.size(), 2u);

  players->MusicOff();
  device->EndSong();
  RunPosted();
  players->NextMusic();
  EXPECT_EQ(device->songs.size(), 2u);
}

TEST_F(MediaPlayersTest, MusicOffStopsThePlayer) {
  Song("a.mid");
  PlayJukebox();
  const int stops = device->stops;
  SoundSettings settings = players->settings;
  settings.music = false;
  players->TakeOver(settings);
  EXPECT_GT(device->stops, stops);
  EXPECT_EQ(device->songs.size(), 1u);
}

}  // namespace
}  // namespace meldora::testing
