#pragma once

#include <array>
#include <string>

#include "core/rules/card.h"

namespace meldora {

struct GameState;

// The game's sound events, numbered as the sound settings and the driver's
// "sound N" lines number them.
enum class Sound : int {
  Deal = 0,
  Exit = 1,
  HelpFirst = 2,
  HelpSecond = 3,
  HelpThird = 4,
  Highscore = 5,
  LoseHand = 6,
  LoseMatch = 7,
  MixedCanasta = 8,
  NaturalCanasta = 9,
  Start = 10,
  TakeHugePile = 11,
  WinMatch = 12,
  WinHand = 13,
  EndTurn = 14,
};

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// Network command tokens in the order of the program's token table.
enum class PeerToken : int {
  Ok, SendAgain, Quit, Chat, PlayerId, Deal, Meld, Un, Discard, DrawNew, DrawPileTop, DrawPileRest,
  UndoPile, MeldWildCard, DiscardRedThree, PassDiscard, Rules, NewGame, HandOver, Unknown, LoadGame,
};

// One side's breakdown of a hand, in the order the details window shows it.
struct HandScore {
  enum Index {
    kMeldedCount, kMeldedValue, kHandCount, kHandValue, kCanastaCount, kCanastaBonus,
    kRedThreeCount, kRedThreeValue, kUnused8, kFinishBonus, kUnused10, kTotal,
  };
  std::array<int, 12> values{};
  int& operator[](int i) { return values[i]; }
  int operator[](int i) const { return values[i]; }
};

struct HandResultView {
  HandScore human;
  HandScore opponent;
  std::string opponentCaption;   // "Computer's Score:" or the peer's name + "'s Score:"
  std::string opponentColumn;    // "Computer" or the peer's name, heading the details column
};

struct GameOverView {
  std::string verdict;
  std::string playerName;        // whom the verdict speaks to; in a network match the nickname
  std::string opponentCaption;   // short opponent name + "'s score:"
  int humanTotal = 0;
  int opponentTotal = 0;
  int difference = 0;
  bool network = false;          // OK / "Send Result" instead of Yes / No
};

// Who is recorded for one end-of-hand run; the name may change when a
// high-score entry asks for it, and is asked at most once per run.
struct RecordsContext {
  int level = 0;
  bool network = false;
  std::string playerName;
  std::string opponentName;
  bool nameAsked = false;
};

// Everything the engine needs from the outside. The table window and the
// script host of the headless driver implement it; the defaults do nothing and
// answer Yes, which is what self-play and benchmarks want.
class Host {
 public:
  virtual ~Host() = default;

  // Motion and painting.
  virtual void AnimateCard(const Card&, int /*fromX*/, int /*fromY*/, int /*toX*/, int /*toY*/, bool /*blink*/) {}
  virtual void PauseMs(int /*ms*/) {}
  virtual void RepaintRect(int /*x*/, int /*y*/, int /*height*/, int /*width*/) {}
  virtual void RepaintTable() {}
  virtual void ProcessPendingEvents() {}
  virtual void SetBusy(bool /*busy*/) {}

  // Status bar and controls.
  // A host that shows the phase's words reads them with PhaseText: made for
  // every change of phase, they would cost the computer's turns in
  // self-play, where nothing shows them.
  virtual void ShowPhase(int /*phase*/, const GameState& /*state*/) {}
  virtual void ShowStatusError(int /*index*/, const std::string& /*text*/) {}
  virtual void SetRulesHint(const std::string& /*hint*/) {}
  virtual void EnableUndo(bool /*enabled*/) {}
  virtual void ShowEndHand(bool /*visible*/, bool /*enabled*/) {}

  // Dialogs.
  virtual Answer MessageBox(MessageKind, const std::string& /*text*/, Buttons buttons) {
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  virtual std::string InputBox(const std::string& /*title*/, const std::string& /*prompt*/,
                               const std::string& proposal) {
    return proposal;
  }
  virtual void ShowWhoseTurn(const std::string& /*text*/) {}
  virtual void ShowScoring(const HandResultView&) {}
  // True when the player wants another game (Yes, or OK in a network game).
  virtual bool ShowGameOver(const GameOverView&) { return true; }
  // The player did not want another game: forget the autosave and close.
  virtual void QuitAfterGame() {}

  // The opponent's seat has matched a taken pile's top card and takes the
  // rest of the pile into its hand now; a referee checks the take here.
  virtual void OpponentTakesRestOfPile() {}

  // Sound and network.
  virtual void PlaySoundEvent(Sound /*sound*/) {}
  virtual void SendGameCommand(PeerToken, const std::string& /*payload*/) {}
  // During a match, a saved game was loaded from this file and its table
  // goes to the peer next.
  virtual void SavedGameLoaded(const std::string& /*file*/) {}
  // The end-of-hand processing begins: the peer's commands wait until it has
  // ended with PostProcessCommands.
  virtual void DeferCommands() {}
  virtual void PostProcessCommands() {}

  // Records kept across games.
  virtual std::string CurrentPlayerName() { return "Player"; }
  virtual void RecordHandScore(int /*difference*/, RecordsContext&) {}
  virtual void RecordMatchScore(int /*difference*/, RecordsContext&) {}
  virtual void CountGameResult(int /*humanTotal*/, int /*opponentTotal*/) {}
  virtual void AddMatchHistory(int /*playerTotal*/, int /*opponentTotal*/, const std::string& /*player*/,
                               const std::string& /*opponent*/) {}
  virtual void SavePlayers() {}
  // The high-score window, opened on a level and kind with a new entry's place in bold.
  virtual void ShowHighScores(int /*level*/, int /*kind*/, int /*place*/) {}
};

}  // namespace meldora
