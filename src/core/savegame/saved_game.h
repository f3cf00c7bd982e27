#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/rules/game.h"

namespace meldora {

inline constexpr std::string_view kAutosaveFileName = "autosave.mel";

// For the window's file dialogs.
inline constexpr std::string_view kLoadDialogTitle = "Load Meldora Game";
inline constexpr std::string_view kSaveDialogTitle = "Save Meldora Game";
inline constexpr std::string_view kSavedGameFilter = "Meldora Games|*.mel|All Files|*.*";
inline constexpr std::string_view kSavedGameExtension = "mel";

// What the table window keeps about saved games between calls, and what it
// tells the save and the load about itself.
struct SaveContext {
  // The last file saved or loaded, or the one to load at start.
  std::string resumeFile;
  // Set by the caller for a save or load without a file dialog and without
  // the refusal messages (the autosave at exit, the resume at start);
  // cleared by every save and load.
  bool resumePending = false;
  // With resumePending: save to resumeFile rather than to autosave.mel.
  bool keepResumeFile = false;
  // The window is not shown yet: a load does not repaint it.
  bool startingUp = false;
  // The folder autosave.mel lives in (the data folder of the settings).
  std::filesystem::path programFolder;
  // The current player's name; empty while no player is chosen.
  std::string currentPlayerName;
  // The width the table is drawn in; 0 for the window width of the table size.
  int clientWidth = 0;
  // During a match a load is sent to the peer ("LOADGAME"), unless the peer
  // has that table already (a resumed match brings back this side's own save).
  bool tellPeer = true;
};

// Shows the file dialog and gives the file the player chose, or nothing on
// Cancel. `proposal` is the file name the save dialog offers (empty for a load).
using ChooseFile = std::function<std::optional<std::string>(const std::string& proposal)>;

// The "&Save..." command, or the silent save when resumePending is set (no
// dialog, no refusal message). True when the file was written. A file that
// cannot be written is reported in an error box in every mode, and the file
// that was there stays whole.
bool SaveGame(Game& g, SaveContext& context, const ChooseFile& chooseFile);

// The "&Load..." command, or the resume without a dialog when resumePending
// is set. True when a game was loaded; a file that is missing, foreign,
// of another version or damaged leaves the running game exactly as it was.
bool LoadGame(Game& g, SaveContext& context, const ChooseFile& chooseFile);

// A saved game's text already read from `context.resumeFile`: the load's
// messages, the change of table, and what follows a load.
bool LoadSavedGameText(Game& g, const SaveContext& context, std::string_view text);

// Sets resumePending: whether the file exists and starts with the saved-game
// magic. A file that exists without it is named in a message.
void CheckSavedGameFile(Host& host, SaveContext& context, const std::string& file);

// Whether the file is a saved game of the format this version reads: a regular
// file beginning with the magic and the format version. Only the first bytes
// are read, and a pipe or a device is never opened for reading.
bool IsCurrentSavedGame(const std::filesystem::path& file);

// A file name from a player's name (or both nicknames of a match): without
// the characters no file name may hold, at most 250 of the rest, then ".mel".
std::string MakeSaveFileName(const std::string& playerName);

}  // namespace meldora
