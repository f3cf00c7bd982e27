// Figures for sound: the time from an event to the mixer having its sound
// queued (the file read and the channel started), on SDL's silent driver
// unless another is chosen.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "services/audio/media_players.h"
#include "services/audio/sdl_audio.h"

namespace meldora {
namespace {

void BM_PlaySoundEvent(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = std::make_shared<SdlAudioDevice>();
  if (!device->Open()) {
    state.SkipWithError("no audio driver");
    return;
  }
  MediaPlayers players(device, std::make_unique<Random>(1), MediaFoldersIn(MELDORA_SOURCE_MEDIA_DIR),
                       [](std::function<void()>) {});
  const int event = static_cast<int>(state.range(0));
  for (auto _ : state) players.PlaySoundEvent(event);
  state.SetLabel(kSoundEventDefs[event].name);
}
// The shortest and the longest of our sounds.
BENCHMARK(BM_PlaySoundEvent)->Arg(11)->Arg(13)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace meldora
