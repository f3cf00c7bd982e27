// Saving the running game to a file and loading one back.
#include "core/savegame/saved_game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/savegame/load_game_payload.h"
#include "core/savegame/saved_game_format.h"
#include "core/util/atomic_file.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMsgSaveWhileTaking = "A game cannot be saved while taking the discard pile";
constexpr std::string_view kMsgSaveMeldIncorrect = "This game cannot be saved now because your meld is incorrect";
constexpr std::string_view kMsgLoadNetwork = "You have a network game running. Are you sure you want to load a game?";
constexpr std::string_view kMsgLoadFailed = "An error occurred while loading the file; the game cannot be opened.";
constexpr std::string_view kMsgNotSavedGame = " : this file is not a Meldora saved game";
constexpr std::string_view kProposalWithoutPlayer = "player.mel";

// The seven characters Windows refuses in a file name, and the two this system
// refuses: a name from the network must not lead the save into another folder.
constexpr std::string_view kCharactersLeftOut{"\"*:<>?\\/\0", 9};
constexpr size_t kFileNameLimit = 250;

// A saved game is some 15 KB; anything far larger is not one, and is not read
// into memory whole.
constexpr size_t kLargestSavedGame = 1 << 20;

std::string VersionErrorText(const std::string& file) {
  return "Version error. The file " + file + " cannot be read by Meldora.";
}

std::string SaveFailedText(const std::string& file, const std::string& reason) {
  return "The game could not be saved as " + file + " (" + reason + "). A file of that name is left as it was.";
}

void Inform(Host& host, std::string_view text) {
  host.MessageBox(MessageKind::Information, std::string(text), Buttons::Ok);
}

// ---- Saving -----------------------------------------------------------------

bool SaveRefused(Game& g, bool silent) {
  GameState& s = g.state;
  if (s.topCardPending && !silent) {
    Inform(g.host, kMsgSaveWhileTaking);
    return true;
  }
  if (CanDiscard(s)) return false;
  if (!silent) Inform(g.host, kMsgSaveMeldIncorrect);
  return true;
}

std::optional<std::string> FileToSave(const SaveContext& context, bool silent, const ChooseFile& chooseFile) {
  if (!silent) {
    const std::string proposal = context.currentPlayerName.empty() ? std::string(kProposalWithoutPlayer)
                                                                   : MakeSaveFileName(context.currentPlayerName);
    return chooseFile ? chooseFile(proposal) : std::nullopt;
  }
  // The program's own folder may not exist yet on a first run.
  std::error_code ignored;
  std::filesystem::create_directories(context.programFolder, ignored);
  if (!context.keepResumeFile) return (context.programFolder / kAutosaveFileName).string();
  return context.resumeFile;
}

bool SaveUnlessRefused(Game& g, SaveContext& context, const ChooseFile& chooseFile) {
  const bool silent = context.resumePending;
  if (SaveRefused(g, silent)) return false;
  const std::optional<std::string> file = FileToSave(context, silent, chooseFile);
  if (!file) return false;
  context.resumeFile = *file;
  if (const std::optional<std::string> failure = ReplaceFile(*file, WriteSavedGame(g.state, g.random))) {
    g.host.MessageBox(MessageKind::Error, SaveFailedText(*file, *failure), Buttons::Ok);
    return false;
  }
  return true;
}

// ---- Loading ----------------------------------------------------------------

enum class FileStart { kMagic, kOther, kUnreadable };

// Opens a file for reading only when it is a regular file: the open of a pipe waits for a writer,
// and a device may never end its data or answer at all. -1 for anything else.
int OpenRegularFile(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Up to `limit` bytes from the start of a regular file; nothing when it cannot be read.
std::optional<std::string> ReadStart(const std::string& file, size_t limit) {
  const int fd = OpenRegularFile(file);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  while (text.size() < limit) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// The whole file, unless it cannot be read or is too large to be a saved game.
std::optional<std::string> ReadWholeFile(const std::string& file) {
  std::optional<std::string> text = ReadStart(file, kLargestSavedGame + 1);
  if (text && text->size() > kLargestSavedGame) return std::nullopt;
  return text;
}

// What the file begins with. A file that cannot be read is told apart from one that is not ours.
FileStart ReadFileStart(const std::string& file) {
  const std::optional<std::string> head = ReadStart(file, kSavedGameMagic.size());
  if (!head) return FileStart::kUnreadable;
  return *head == kSavedGameMagic ? FileStart::kMagic : FileStart::kOther;
}

// What the table does once a game lies on it.
void AfterLoad(Game& g, const SaveContext& context) {
  GameState& s = g.state;
  // The cards the computer saw the human take belong to the game that was on the table.
  s.knownHumanCards.count = 0;
  s.knownOpponentCards.count = 0;
  s.stockExhausted = s.stock.Empty();  // before the phase, which shows the "End Hand" button
  s.handEndedByButton = false;
  SetPhase(g, s.turnPhase);
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
  s.pileSpread = false;
  s.opponentsTurn = s.turnPhase == kPhaseOpponent;
  s.humanPointsBeforeTurn = HumanMeldPoints(s, true);
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
  if (s.networkGameActive && context.tellPeer) {
    g.host.SavedGameLoaded(context.resumeFile);
    Report(g, PeerToken::LoadGame, BuildLoadGamePayload(s));
  }
  s.opponentHandHidden = true;
  if (!context.startingUp) g.host.RepaintTable();
  if (s.opponentsTurn && !s.networkGameActive) StartComputerTurn(g);
}

bool LoadUnlessStopped(Game& g, SaveContext& context, const ChooseFile& chooseFile) {
  const GameState& s = g.state;
  if (s.networkGameActive && s.gameInProgress &&
      g.host.MessageBox(MessageKind::Confirmation, std::string(kMsgLoadNetwork), Buttons::YesNo) != Answer::Yes)
    return false;
  if (!context.resumePending) {
    const std::optional<std::string> file = chooseFile ? chooseFile("") : std::nullopt;
    if (!file) return false;
    context.resumeFile = *file;
  }
  CheckSavedGameFile(g.host, context, context.resumeFile);
  if (!context.resumePending) return false;
  const std::optional<std::string> text = ReadWholeFile(context.resumeFile);
  if (!text) {
    g.host.MessageBox(MessageKind::Error, std::string(kMsgLoadFailed), Buttons::Ok);
    return false;
  }
  return LoadSavedGameText(g, context, *text);
}

}  // namespace

bool SaveGame(Game& g, SaveContext& context, const ChooseFile& chooseFile) {
  const bool saved = SaveUnlessRefused(g, context, chooseFile);
  context.resumePending = false;
  return saved;
}

bool LoadGame(Game& g, SaveContext& context, const ChooseFile& chooseFile) {
  const bool loaded = LoadUnlessStopped(g, context, chooseFile);
  context.resumePending = false;
  return loaded;
}

bool LoadSavedGameText(Game& g, const SaveContext& context, std::string_view text) {
  // The whole file is read onto a copy; the running game changes only when all of it is sound.
  GameState scratch = g.state;
  switch (ReadSavedGame(text, context.clientWidth, scratch)) {
    case ReadOutcome::WrongVersion:
      g.host.MessageBox(MessageKind::Warning, VersionErrorText(context.resumeFile), Buttons::Ok);
      return false;
    case ReadOutcome::Damaged:
      g.host.MessageBox(MessageKind::Error, std::string(kMsgLoadFailed), Buttons::Ok);
      return false;
    case ReadOutcome::Loaded:
      break;
  }
  g.state = std::move(scratch);
  AfterLoad(g, context);
  return true;
}

void CheckSavedGameFile(Host& host, SaveContext& context, const std::string& file) {
  context.resumePending = false;
  std::error_code error;
  const fs::file_type type = fs::status(file, error).type();
  if (type == fs::file_type::not_found) return;
  switch (ReadFileStart(file)) {
    case FileStart::kMagic:
      context.resumePending = true;
      break;
    case FileStart::kOther:
      Inform(host, file + std::string(kMsgNotSavedGame));
      break;
    case FileStart::kUnreadable:
      host.MessageBox(MessageKind::Error, std::string(kMsgLoadFailed), Buttons::Ok);
      break;
  }
}

bool IsCurrentSavedGame(const fs::path& file) {
  // The magic, one blank and the version fit in this many bytes.
  constexpr size_t kHeadBytes = 32;
  const std::optional<std::string> head = ReadStart(file.string(), kHeadBytes);
  if (!head || !head->starts_with(kSavedGameMagic)) return false;
  std::istringstream rest(head->substr(kSavedGameMagic.size()));
  int version = 0;
  return rest >> version && version == kSavedGameVersion;
}

std::string MakeSaveFileName(const std::string& playerName) {
  std::string name;
  for (char c : playerName) {
    if (name.size() == kFileNameLimit) break;
    if (kCharactersLeftOut.find(c) == std::string_view::npos) name += c;
  }
  return name + ".mel";
}

}  // namespace meldora
