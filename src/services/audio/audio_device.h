#pragma once

#include <functional>
#include <string>

namespace meldora {

// The two players the game's sounds go through: one for short effects, one
// for music. A device that cannot play (no sound card, a file it cannot read)
// quietly does nothing; the game never hears of media errors.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Stops the effect playing and plays this file from its start.
  virtual void PlayEffect(const std::string& file) = 0;
  virtual bool EffectPlaying() const = 0;

  // Stops the music and plays this file once. Loading a song may take a
  // while, so it may go on in the background.
  virtual void PlayMusic(const std::string& file) = 0;
  // Stops the music without reporting its end.
  virtual void StopMusic() = 0;
  // Called, on any thread, when a song started by PlayMusic has played to its end.
  virtual void SetMusicFinished(std::function<void()> finished) = 0;
};

}  // namespace meldora
