#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/savegame/saved_game.h"
#include "support/program_folders.h"
#include "table_fixture.h"

namespace meldora::testing {

// A fresh data folder for one test's files, with the program's other folders
// beside it, so nothing a test does reaches the real home folder.
class TempFolder {
 public:
  TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // A save context whose program folder is this one.
  SaveContext Context() const;

 private:
  testing_support::ProgramFolders folders_;
  std::filesystem::path path_;
};

// Plays into the middle of a hand: melds on both sides, the human's mixed
// canasta of nines with a joker in it, a red three, a pile the human took;
// then either the human is to draw or the opponent is to move.
void PlayIntoHand(Table& t, bool opponentToMove = false);

// Everything a saved game holds, card positions and column origins included,
// with the flags the load derives, as comparable text.
std::string SavedContent(GameState& s);
// The whole state: SavedContent and the driver's JSON view.
std::string WholeState(GameState& s);

std::string ReadFile(const std::string& file);
void WriteFile(const std::string& file, const std::string& text);

// The blank-separated words of a saved game, and the text put back together.
std::vector<std::string> Fields(const std::string& text);
std::string JoinFields(const std::vector<std::string>& fields);

}  // namespace meldora::testing
