/*
 * Keeps the sound settings and the files for each event, loads and saves them through the settings
 * store, and drives an AudioDevice. An effect plays one of its event's files at random. Music
 * either replays one file or walks a shuffled playlist of the jukebox folder's MIDI files. The
 * device reports a song's end on its own thread; that report is stamped with songsStarted_ and
 * posted back, and NextMusic runs only if no song was started since and music is not off.
 */
#include "services/audio/media_players.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "store/settings_store.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSoundKey = "Sound";

bool Exists(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error);
}

bool IsMidiFile(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mid";
}

}  // namespace

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

SoundSettings LoadSoundSettings(const SettingsStore& store, const fs::path& jukeboxFolder) {
  SoundSettings settings;
  settings.sound = store.ReadSettingBool("Settings\\Sound");
  settings.musicFile = store.ReadSettingString("Music\\File");
  settings.jukeboxDir = WithoutTrailingSlash(store.ReadSettingString("Music\\Dir", jukeboxFolder.string()));
  settings.musicType = store.ReadSettingInt("Settings\\Music Type");
  settings.music = store.ReadSettingBool("Settings\\Music");
  return settings;
}

void SaveSoundSettings(SettingsStore& store, const SoundSettings& settings, const SoundEvents& events) {
  std::vector<std::pair<std::string, RegValue>> values = {
      {"Settings\\Sound", RegValue::Dword(settings.sound ? 1 : 0)},
      {"Settings\\Music", RegValue::Dword(settings.music ? 1 : 0)},
      {"Settings\\Music Type", RegValue::Dword(settings.musicType)},
      {"Music\\File", RegValue::Sz(settings.musicFile)},
      {"Music\\Dir", RegValue::Sz(settings.jukeboxDir)},
  };
  for (int index = 0; index < kSoundEventCount; ++index) {
    const std::string value = std::string(kSoundKey) + "\\" + kSoundEventDefs[index].name;
    const SoundEvent& event = events[index];
    // A silent event stores kNoSound, so loading can tell it from a missing value, which would
    // bring back the defaults.
    if (event.count == 0) values.emplace_back(value + "1", RegValue::Sz(kNoSound));
    for (int n = 0; n < event.count; ++n)
      values.emplace_back(value + std::to_string(n + 1), RegValue::Sz(event.files[n]));
  }
  // The whole key is replaced, so a third file stored earlier does not survive once an event has
  // only two.
  store.ReplaceKey(kSoundKey, values);
}

MediaPlayers::MediaPlayers(std::shared_ptr<AudioDevice> device, std::unique_ptr<Random> random,
                           MediaFolders folders, Post post)
    : device_(std::move(device)), random_(std::move(random)), folders_(std::move(folders)), post_(std::move(post)) {
  settings.jukeboxDir = folders_.music.string();
  for (int index = 0; index < kSoundEventCount; ++index) events[index] = DefaultSoundEvent(index);
  device_->SetMusicFinished([this] {
    // The count is read on the device's thread at the moment the song ends. If another song starts
    // before the posted call runs, the counts differ and the stale end is dropped.
    const unsigned song = songsStarted_.load();
    post_([this, song] {
      if (song == songsStarted_.load() && !musicOff_) NextMusic();
    });
  });
}

MediaPlayers::~MediaPlayers() {
  // The callback is cleared before the stop, so no later end report can reach these players.
  device_->SetMusicFinished(nullptr);
  device_->StopMusic();
}

void MediaPlayers::Load(const SettingsStore& store) {
  settings = LoadSoundSettings(store, folders_.music);
  events = LoadSoundEvents(store);
}

void MediaPlayers::PlaySoundEvent(int index) {
  // Out-of-range indexes, and any event while sounds are off, play nothing.
  if (!settings.sound || index < 0 || index >= kSoundEventCount) return;
  const SoundEvent& event = events[index];
  if (event.count == 0) return;
  PlayFile(event.files[random_->Below(event.count)]);
}

void MediaPlayers::PlayFile(const std::string& name) {
  if (name.empty()) return;
  device_->PlayEffect(InFolder(name, folders_.sounds).string());
}

bool MediaPlayers::EffectPlaying() const { return device_->EffectPlaying(); }

void MediaPlayers::StartSong(const fs::path& file) {
  ++songsStarted_;
  device_->PlayMusic(file.string());
}

void MediaPlayers::NextMusic() {
  if (musicOff_ || !settings.music) {
    device_->StopMusic();
    return;
  }
  // The single file restarts each time NextMusic runs, including after its own end, so it loops. A
  // missing file leaves the music stopped.
  if (settings.musicType == kSingleMusicFile) {
    const fs::path file = InFolder(settings.musicFile, folders_.music);
    device_->StopMusic();
    if (Exists(file)) StartSong(file);
    return;
  }
  // A file that went missing since the list was made ends the list; the
  // second round plays from a list made afresh.
  for (int round = 0; round < 2; ++round) {
    if (playlistPos == -1) RebuildPlaylist();
    if (playlist.empty()) {
      device_->StopMusic();
      return;
    }
    fs::path file;
    // Missing files are skipped until one exists or the end of the list is reached. For example,
    // with three entries at playlistPos 1 and both later files gone, the pointer reaches the end,
    // is set to -1, and the second round rebuilds the list.
    do {
      file = playlist[playlistPos++];
      if (playlistPos == static_cast<int>(playlist.size())) playlistPos = -1;
    } while (!Exists(file) && playlistPos != -1);
    device_->StopMusic();
    if (Exists(file)) {
      StartSong(file);
      return;
    }
  }
}

// The folder's MIDI files in a shuffled order: as many swaps of two entries
// picked at random as there are entries.
void MediaPlayers::RebuildPlaylist() {
  playlist.clear();
  std::error_code error;
  // An error while listing ends the scan quietly, keeping whatever was found so far.
  for (fs::directory_iterator it(settings.jukeboxDir, error), end; !error && it != end; it.increment(error))
    if (IsMidiFile(it->path()) && Exists(it->path())) playlist.push_back(it->path());
  // With no MIDI files, playlistPos stays -1, so the folder is scanned again at the next song.
  if (playlist.empty()) return;
  // Listed in name order first, so a seed gives the same order on every machine.
  std::sort(playlist.begin(), playlist.end());
  playlistPos = 0;
  const int count = static_cast<int>(playlist.size());
  // With three entries there are three swaps. A swap whose two picks fall on the same index leaves
  // the order as it was.
  for (int i = 0; i < count; ++i) {
    const int first = random_->Below(count);
    const int second = random_->Below(count);
    std::swap(playlist[first], playlist[second]);
  }
}

void MediaPlayers::TakeOver(const SoundSettings& chosen) {
  settings = chosen;
  // The next song comes from a playlist built afresh, picking up a jukebox folder that may have
  // changed.
  playlistPos = -1;
  NextMusic();
}

void MediaPlayers::MusicOff() {
  // The flag also stops posted end reports and later NextMusic calls from starting music again.
  musicOff_ = true;
  device_->StopMusic();
}

}  // namespace meldora
