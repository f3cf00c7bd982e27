#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/audio/audio_device.h"

struct Mix_Chunk;
struct SDL_Thread;
typedef struct _Mix_Music Mix_Music;

namespace meldora {

// The General MIDI sound font for music: the one named by SDL_SOUNDFONTS,
// else the largest of Debian's that is installed.
std::string ChooseSoundFont(const char* environment, const std::function<bool(const std::string&)>& exists);

// The sound card through SDL2_mixer: effects on a channel of their own, MIDI
// music through FluidSynth. The card is opened at the first sound; when it
// cannot be, nothing plays and nothing is reported. Songs are loaded on a
// thread of their own, since a large sound font takes seconds to read.
// Only one device can be open in a process.
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice();
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void PlayEffect(const std::string& file) override;
  bool EffectPlaying() const override;
  void PlayMusic(const std::string& file) override;
  void StopMusic() override;
  void SetMusicFinished(std::function<void()> finished) override;

  // Opens the card if that has not been tried; true when it is open.
  bool Open();
  // A song is being loaded or playing.
  bool MusicActive() const;

 private:
  static void MusicEnded();
  void LoadSongs();
  void HaltMusic();
  void Close();

  enum class State { kUntried, kOpen, kUnavailable };
  State state_ = State::kUntried;

  mutable std::mutex mutex_;  // everything below but the callback
  Mix_Chunk* effect_ = nullptr;
  Mix_Music* music_ = nullptr;
  std::string musicFile_;
  std::optional<std::string> wanted_;  // the song to load next
  unsigned request_ = 0;               // grows with every PlayMusic and StopMusic
  bool loading_ = false;
  bool closing_ = false;
  std::condition_variable wake_;
  SDL_Thread* loader_ = nullptr;
  std::atomic<bool> halting_ = false;  // a stop on purpose, not the end of a song

  std::mutex callbackMutex_;
  std::function<void()> finished_;
};

}  // namespace meldora
