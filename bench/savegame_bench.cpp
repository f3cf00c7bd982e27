// Figures for the saved-game file: a whole save (written, flushed to disk and
// renamed into place) and a whole load (read, checked, laid on the table).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/players/strategy.h"
#include "core/rules/game.h"
#include "core/savegame/saved_game.h"

namespace meldora {
namespace {

// A dealt hand and a folder of its own to save it in.
struct SavedTable {
  Host host;
  Random random{11};
  Game game{host, random, PlayComputerTurn};
  std::filesystem::path folder;

  SavedTable() {
    std::string pattern = (std::filesystem::temp_directory_path() / "meldora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    folder = pattern;
    game.state.options.level = kScriptedLevel;
    game.state.options.showTurns = false;
    game.state.humanStartsNext = true;
    DealHand(game, false);
  }
  ~SavedTable() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The silent save of a network match: to the file the caller names.
  SaveContext SilentTo(const std::string& name) const {
    SaveContext context;
    context.resumePending = true;
    context.keepResumeFile = true;
    context.resumeFile = (folder / name).string();
    return context;
  }
};

void BM_SaveGame(benchmark::State& state) {
  SavedTable table;
  for (auto _ : state) {
    SaveContext context = table.SilentTo("bench.mel");
    benchmark::DoNotOptimize(SaveGame(table.game, context, {}));
  }
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMicrosecond);

void BM_LoadGame(benchmark::State& state) {
  SavedTable table;
  SaveContext save = table.SilentTo("bench.mel");
  if (!SaveGame(table.game, save, {})) state.SkipWithError("the game could not be saved");
  for (auto _ : state) {
    SaveContext context = table.SilentTo("bench.mel");
    benchmark::DoNotOptimize(LoadGame(table.game, context, {}));
  }
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace meldora
