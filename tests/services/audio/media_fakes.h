#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/rules/random.h"
#include "services/audio/audio_device.h"

namespace meldora::testing {

// Records what the game asked the sound card to do.
class RecordingDevice : public AudioDevice {
 public:
  void PlayEffect(const std::string& file) override {
    effects.push_back(file);
    log.push_back("effect " + std::filesystem::path(file).filename().string());
  }
  bool EffectPlaying() const override { return effectPlaying; }
  void PlayMusic(const std::string& file) override {
    songs.push_back(file);
    log.push_back("music " + std::filesystem::path(file).filename().string());
  }
  void StopMusic() override {
    ++stops;
    log.push_back("stop");
  }
  void SetMusicFinished(std::function<void()> callback) override { finished = std::move(callback); }
  // The song playing comes to its end.
  void EndSong() const {
    if (finished) finished();
  }

  // Everything in order: "effect NAME", "music NAME", "stop".
  std::vector<std::string> log;
  std::vector<std::string> effects;
  std::vector<std::string> songs;
  int stops = 0;
  bool effectPlaying = false;
  std::function<void()> finished;
};

// Draws what the test queued, then 0; every range asked for is kept.
class DictatedRandom : public Random {
 public:
  int Below(int n) override {
    ranges.push_back(n);
    if (draws.empty()) return 0;
    const int draw = draws.front();
    draws.pop_front();
    return draw;
  }
  std::deque<int> draws;
  std::vector<int> ranges;
};

}  // namespace meldora::testing
