#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/random.h"
#include "services/audio/audio_device.h"
#include "services/audio/media_folders.h"
#include "services/audio/sound_events.h"

namespace meldora {

class SettingsStore;

enum MusicType : int { kSingleMusicFile = 0, kJukeboxFolder = 1 };

// What the sound dialog edits besides the events.
struct SoundSettings {
  bool sound = true;
  bool music = false;
  int musicType = kJukeboxFolder;
  std::string musicFile = "ARCADIA.MID";
  std::string jukeboxDir;  // without a trailing slash
  bool operator==(const SoundSettings&) const = default;
};

// A folder as the settings keep it: without a trailing slash.
std::string WithoutTrailingSlash(std::string folder);

// jukeboxFolder is the default of "Music\Dir".
SoundSettings LoadSoundSettings(const SettingsStore& store, const std::filesystem::path& jukeboxFolder);
// Writes the settings and replaces the whole "Sound" key by the events, in one write.
void SaveSoundSettings(SettingsStore& store, const SoundSettings& settings, const SoundEvents& events);

// The game's sounds and music: an effect on each of the fifteen events, and
// background music from one file played over and over or from a jukebox
// folder whose MIDI files play in shuffled order.
class MediaPlayers {
 public:
  // post runs a function later on the thread that owns the players; the end
  // of a song, reported by the device on its own thread, comes back that way.
  using Post = std::function<void(std::function<void()>)>;
  MediaPlayers(std::shared_ptr<AudioDevice> device, std::unique_ptr<Random> random, MediaFolders folders,
               Post post);
  ~MediaPlayers();
  MediaPlayers(const MediaPlayers&) = delete;
  MediaPlayers& operator=(const MediaPlayers&) = delete;

  // The settings and events as the start-up reads them.
  void Load(const SettingsStore& store);

  // One of the event's files, picked at random, while sounds are on.
  void PlaySoundEvent(int index);
  // A file on the effect player; a name without a folder is one of our sounds.
  void PlayFile(const std::string& name);
  bool EffectPlaying() const;

  // The next song: the single file again, or the jukebox's next one.
  void NextMusic();
  // After the sound dialog's OK: the new settings, and the music started afresh.
  void TakeOver(const SoundSettings& chosen);
  // At the end of the program: the music stops and stays stopped.
  void MusicOff();

  const MediaFolders& folders() const { return folders_; }

  SoundSettings settings;
  SoundEvents events;
  std::vector<std::filesystem::path> playlist;
  int playlistPos = -1;  // -1: rebuilt before the next song

 private:
  void RebuildPlaylist();
  void StartSong(const std::filesystem::path& file);

  std::shared_ptr<AudioDevice> device_;
  std::unique_ptr<Random> random_;
  MediaFolders folders_;
  Post post_;
  // Songs started so far; an end reported for an earlier song is not acted on.
  std::atomic<unsigned> songsStarted_ = 0;
  bool musicOff_ = false;
};

}  // namespace meldora
