#include "services/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace meldora {

namespace {

// SDL_mixer is one per process: the device that has it open.
std::atomic<SdlAudioDevice*> openDevice = nullptr;

constexpr int kEffectChannel = 0;
constexpr int kChunkBytes = 2048;

// The largest first: Debian's full General MIDI font, the system's default
// (whichever font the alternatives point at), the small one the game installs.
constexpr std::array<const char*, 4> kSoundFonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/TimGM6mb.sf2"};

// SDL keeps hints and driver lists until it is shut down as a whole, which
// is right once nothing else of it is in use.
void ShutDownSdl() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool FileExists(const std::string& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

}  // namespace

std::string ChooseSoundFont(const char* environment, const std::function<bool(const std::string&)>& exists) {
  if (environment != nullptr && *environment != '\0') return environment;
  for (const char* font : kSoundFonts)
    if (exists(font)) return font;
  return {};
}

SdlAudioDevice::SdlAudioDevice() = default;

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open() {
  if (state_ != State::kUntried) return state_ == State::kOpen;
  state_ = State::kUnavailable;
  SdlAudioDevice* none = nullptr;
  if (!openDevice.compare_exchange_strong(none, this)) return false;
  // The window's toolkit handles the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ShutDownSdl();
    openDevice = nullptr;
    return false;
  }
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kChunkBytes) != 0) {
    Mix_Quit();
    ShutDownSdl();
    openDevice = nullptr;
    return false;
  }
  Mix_AllocateChannels(1);
  if (const std::string font = ChooseSoundFont(std::getenv("SDL_SOUNDFONTS"), FileExists); !font.empty())
    Mix_SetSoundFonts(font.c_str());
  Mix_HookMusicFinished(&SdlAudioDevice::MusicEnded);
  // An SDL thread, so that SDL frees what it keeps for the thread when it ends.
  loader_ = SDL_CreateThread(
      [](void* device) {
        static_cast<SdlAudioDevice*>(device)->LoadSongs();
        return 0;
      },
      "meldora-songs", this);
  state_ = State::kOpen;
  return true;
}

void SdlAudioDevice::Close() {
  if (state_ != State::kOpen) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  SDL_WaitThread(loader_, nullptr);
  Mix_HookMusicFinished(nullptr);
  HaltMusic();
  Mix_HaltChannel(-1);
  if (music_ != nullptr) Mix_FreeMusic(music_);
  if (effect_ != nullptr) Mix_FreeChunk(effect_);
  music_ = nullptr;
  effect_ = nullptr;
  Mix_CloseAudio();
  Mix_Quit();
  ShutDownSdl();
  state_ = State::kUnavailable;
  openDevice = nullptr;
}

void SdlAudioDevice::PlayEffect(const std::string& file) {
  if (!Open()) return;
  std::lock_guard lock(mutex_);
  Mix_HaltChannel(kEffectChannel);
  if (effect_ != nullptr) Mix_FreeChunk(effect_);
  effect_ = nullptr;
  // The file is opened and closed here: SDL_mixer does not close it when it
  // gives up on a file too short to be a sound.
  if (SDL_RWops* source = SDL_RWFromFile(file.c_str(), "rb")) {
    effect_ = Mix_LoadWAV_RW(source, 0);
    SDL_RWclose(source);
  }
  if (effect_ != nullptr) Mix_PlayChannel(kEffectChannel, effect_, 0);
}

bool SdlAudioDevice::EffectPlaying() const {
  return state_ == State::kOpen && Mix_Playing(kEffectChannel) != 0;
}

void SdlAudioDevice::PlayMusic(const std::string& file) {
  if (!Open() || loader_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    ++request_;
    HaltMusic();
    // The same song again (a single file played over and over) needs no loading.
    if (music_ != nullptr && file == musicFile_) {
      Mix_PlayMusic(music_, 0);
      return;
    }
    wanted_ = file;
  }
  wake_.notify_one();
}

void SdlAudioDevice::StopMusic() {
  if (state_ != State::kOpen) return;
  std::lock_guard lock(mutex_);
  ++request_;
  wanted_.reset();
  HaltMusic();
}

bool SdlAudioDevice::MusicActive() const {
  if (state_ != State::kOpen) return false;
  std::lock_guard lock(mutex_);
  return loading_ || wanted_ || Mix_PlayingMusic() != 0;
}

void SdlAudioDevice::SetMusicFinished(std::function<void()> finished) {
  std::lock_guard lock(callbackMutex_);
  finished_ = std::move(finished);
}

// Runs on the mixer's thread, or inside a halt.
void SdlAudioDevice::MusicEnded() {
  SdlAudioDevice* device = openDevice.load();
  if (device == nullptr || device->halting_) return;
  std::function<void()> finished;
  {
    std::lock_guard lock(device->callbackMutex_);
    finished = device->finished_;
  }
  if (finished) finished();
}

// With mutex_ held.
void SdlAudioDevice::HaltMusic() {
  halting_ = true;
  Mix_HaltMusic();
  halting_ = false;
}

// The loading thread: the latest song asked for is read and, unless another
// was asked for meanwhile, played.
void SdlAudioDevice::LoadSongs() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || wanted_.has_value(); });
    if (closing_) return;
    const std::string file = *wanted_;
    wanted_.reset();
    const unsigned request = request_;
    loading_ = true;
    lock.unlock();
    Mix_Music* song = Mix_LoadMUS(file.c_str());
    lock.lock();
    loading_ = false;
    if (request != request_ || closing_) {
      if (song != nullptr) Mix_FreeMusic(song);
      continue;
    }
    HaltMusic();
    if (music_ != nullptr) Mix_FreeMusic(music_);
    music_ = song;
    musicFile_ = song != nullptr ? file : std::string();
    if (song != nullptr) Mix_PlayMusic(song, 0);
  }
}

}  // namespace meldora
