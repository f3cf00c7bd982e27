// The sound card through SDL2_mixer, heard through SDL's file-writing driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "services/audio/media_players.h"
#include "services/audio/sdl_audio.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

const fs::path kMedia = MELDORA_SOURCE_MEDIA_DIR;

// Waits up to a few seconds of wall time for a condition.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Counts the samples of the written file (16 bits each) that are clearly
// above silence, reading on where it stopped as the file grows.
class LoudSamples {
 public:
  explicit LoudSamples(fs::path file) : file_(std::move(file)) {}
  int Count() {
    std::ifstream stream(file_, std::ios::binary);
    stream.seekg(static_cast<std::streamoff>(read_));
    char pair[2];
    while (stream.read(pair, 2)) {
      read_ += 2;
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(pair[0]) |
                                                    static_cast<unsigned char>(pair[1]) << 8);
      loud_ += std::abs(sample) > 300 ? 1 : 0;
    }
    return loud_;
  }

 private:
  fs::path file_;
  std::size_t read_ = 0;
  int loud_ = 0;
};

// One middle C of half a second.
void WriteOneNoteSong(const fs::path& file) {
  const unsigned char song[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                'M', 'T', 'r', 'k', 0, 0, 0, 16,
                                0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00,
                                0x00, 0xFF, 0x2F, 0x00};
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(song), sizeof song);
}

// The mixer writes what it plays to a file, many times faster than it would sound.
class DiskAudioTest : public ::testing::Test {
 protected:
  testing_support::ProgramFolders folders{"meldora-audio"};
  fs::path output = folders.root() / "written.raw";
  ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv file{"SDL_DISKAUDIOFILE", output.string()};
  ScopedEnv delay{"SDL_DISKAUDIODELAY", "2"};
  // The small font keeps the test quick; the game prefers a larger one.
  ScopedEnv font{"SDL_SOUNDFONTS", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
};

TEST_F(DiskAudioTest, AnEventIsHeard) {
  {
    auto device = std::make_shared<SdlAudioDevice>();
    MediaPlayers players(device, std::make_unique<Random>(1), MediaFoldersIn(kMedia), [](std::function<void()>) {});
    players.PlaySoundEvent(13);
    ASSERT_TRUE(device->Open());
    EXPECT_TRUE(WaitFor([&] { return !players.EffectPlaying(); }));
  }
  const int loud = LoudSamples(output).Count();
  std::cout << "applause: " << loud << " loud samples written\n";
  EXPECT_GT(loud, 20000);
}

TEST_F(DiskAudioTest, MidiMusicIsHeard) {
  SdlAudioDevice device;
  ASSERT_TRUE(device.Open());
  std::atomic<int> ended = 0;
  device.SetMusicFinished([&] { ++ended; });
  device.PlayMusic((kMedia / "music" / "ARCADIA.MID").string());
  EXPECT_TRUE(device.MusicActive());
  // Loading the sound font takes a while; then the song is heard.
  LoudSamples heard(output);
  EXPECT_TRUE(WaitFor([&] { return heard.Count() > 20000; }));
  device.StopMusic();
  std::cout << "ARCADIA.MID: " << heard.Count() << " loud samples written before the stop\n";
  EXPECT_FALSE(device.MusicActive());
  EXPECT_EQ(ended, 0) << "a stop on purpose is not the end of a song";
}

TEST_F(DiskAudioTest, TheEndOfASongIsReported) {
  const fs::path song = folders.root() / "note.mid";
  WriteOneNoteSong(song);
  SdlAudioDevice device;
  std::atomic<int> ended = 0;
  device.SetMusicFinished([&] { ++ended; });
  device.PlayMusic(song.string());
  EXPECT_TRUE(WaitFor([&] { return ended == 1; }));
  EXPECT_FALSE(device.MusicActive());
  EXPECT_GT(LoudSamples(output).Count(), 1000);
}

TEST_F(DiskAudioTest, FilesThatCannotBePlayedAreIgnored) {
  const fs::path text = folders.root() / "not-a-sound.wav";
  std::ofstream(text) << "hello";
  SdlAudioDevice device;
  device.PlayEffect(text.string());
  device.PlayEffect((folders.root() / "missing.wav").string());
  device.PlayMusic(text.string());
  EXPECT_TRUE(WaitFor([&] { return !device.MusicActive(); }));
  EXPECT_FALSE(device.EffectPlaying());
}

// A machine without a sound card: nothing plays and nothing is raised.
TEST(NoAudioDevice, PlaysNothingAndSaysNothing) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto device = std::make_shared<SdlAudioDevice>();
  MediaPlayers players(device, std::make_unique<Random>(1), MediaFoldersIn(kMedia), [](std::function<void()>) {});
  players.settings.music = true;
  players.PlaySoundEvent(0);
  players.NextMusic();
  EXPECT_FALSE(players.EffectPlaying());
  EXPECT_FALSE(device->MusicActive());
  EXPECT_FALSE(device->Open());
}

TEST(SoundFont, TheUsersChoiceElseTheLargestInstalled) {
  const auto only = [](std::vector<std::string> present) {
    return [present](const std::string& file) { return std::find(present.begin(), present.end(), file) != present.end(); };
  };
  EXPECT_EQ(ChooseSoundFont("/my/font.sf2", only({})), "/my/font.sf2");
  EXPECT_EQ(ChooseSoundFont("", only({"/usr/share/sounds/sf2/TimGM6mb.sf2"})), "/usr/share/sounds/sf2/TimGM6mb.sf2");
  EXPECT_EQ(ChooseSoundFont(nullptr, only({"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})),
            "/usr/share/sounds/sf2/FluidR3_GM.sf2");
  EXPECT_EQ(ChooseSoundFont(nullptr, only({})), "");
}

}  // namespace
}  // namespace meldora
