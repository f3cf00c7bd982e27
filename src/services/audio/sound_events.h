#pragma once

#include <array>
#include <string>

namespace meldora {

class SettingsStore;

inline constexpr int kSoundEventCount = 15;
inline constexpr int kMaxEventFiles = 3;

// The sounds of one game event: up to three files, one picked at random each time.
struct SoundEvent {
  int count = 0;
  std::array<std::string, kMaxEventFiles> files;

  // False when the event already has three files.
  bool Add(const std::string& file);
  // Takes one file out; the later ones move up.
  void Remove(int index);
  bool operator==(const SoundEvent&) const = default;
};
using SoundEvents = std::array<SoundEvent, kSoundEventCount>;

// The events by the number the game plays them with: the name the sound
// dialog shows and the settings use, and the file of our own it plays unless
// the player chose others (none for the two losing events).
struct SoundEventDef {
  const char* name;
  const char* defaultFile;
};
inline constexpr std::array<SoundEventDef, kSoundEventCount> kSoundEventDefs = {{
    {"Deal", "shufl.wav"},
    {"Exit", "done.wav"},
    {"Help (1st)", "help.wav"},
    {"Help (2nd)", "manuel.wav"},
    {"Help (3rd)", "nowwhat.wav"},
    {"Highscore", "exelnt.wav"},
    {"Lose Hand", nullptr},
    {"Lose Match", nullptr},
    {"Mixed Canasta", "mixed.wav"},
    {"Natural Canasta", "natural.wav"},
    {"Start", "welcome.wav"},
    {"Take Huge Pile", "yeah.wav"},
    {"Win Match", "wonderfl.wav"},
    {"Win Hand", "applause.wav"},
    {"End Turn (network games)", "yourturn.wav"},
}};

// Stored in place of a first file: the event was made silent on purpose.
inline constexpr const char* kNoSound = "<none>";

SoundEvent DefaultSoundEvent(int index);

// "Sound\" + name + n, n = 1..3: missing or empty first gives the defaults,
// "<none>" no sound, otherwise the files up to the first empty one.
SoundEvents LoadSoundEvents(const SettingsStore& store);

}  // namespace meldora
