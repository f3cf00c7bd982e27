/*
 * Edits and loads the list of sound files for each event. A SoundEvent keeps up to kMaxEventFiles
 * names in its first count slots. Loading reads Sound\<name>1..3 from the store and falls back to
 * the event's default file.
 */
#include "services/audio/sound_events.h"

#include "store/settings_store.h"

namespace meldora {

bool SoundEvent::Add(const std::string& file) {
  if (count >= kMaxEventFiles) return false;
  files[count++] = file;
  return true;
}

void SoundEvent::Remove(int index) {
  if (index < 0 || index >= count) return;
  for (int i = index; i + 1 < count; ++i) files[i] = files[i + 1];
  // The freed last slot is cleared, so the event compares equal to one built by Add alone.
  files[--count].clear();
}

SoundEvent DefaultSoundEvent(int index) {
  SoundEvent event;
  // An event with a null default file starts with no files.
  if (const char* file = kSoundEventDefs[index].defaultFile) event.Add(file);
  return event;
}

SoundEvents LoadSoundEvents(const SettingsStore& store) {
  SoundEvents events;
  for (int index = 0; index < kSoundEventCount; ++index) {
    const std::string value = std::string("Sound\\") + kSoundEventDefs[index].name;
    const std::string first = store.ReadSettingString(value + "1", "");
    if (first.empty()) {
      events[index] = DefaultSoundEvent(index);
      continue;
    }
    // A silent event keeps count 0, which PlaySoundEvent plays as nothing.
    if (first == kNoSound) continue;
    events[index].Add(first);
    for (int n = 2; n <= kMaxEventFiles; ++n) {
      const std::string file = store.ReadSettingString(value + std::to_string(n), "");
      if (file.empty()) break;
      events[index].Add(file);
    }
  }
  return events;
}

}  // namespace meldora
