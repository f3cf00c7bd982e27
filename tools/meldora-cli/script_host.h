#pragma once

#include <deque>
#include <ostream>
#include <string>

#include "core/rules/host.h"

namespace meldora {

class NetworkPlay;

// Printable form of a text with control and 8-bit bytes as \r, \n, \xHH.
std::string Escape(const std::string& text);
// Escape for one word of a script line: blanks as \s, '#' as \x23.
std::string EscapeField(const std::string& text);
// The reverse of Escape and EscapeField.
std::string Unescape(const std::string& text);
std::string CardText(const Card& card);

// The host of the headless driver: every effect is one line of output, and
// questions take their answers from a queue the script fills.
class ScriptHost : public Host {
 public:
  explicit ScriptHost(std::ostream& out) : out_(out) {}

  void QueueAnswer(const std::string& answer) { answers_.push_back(answer); }
  bool quitRequested() const { return quitRequested_; }
  // Moves for the peer and the end of a hand go to network play as well.
  void ConnectNetwork(NetworkPlay* network) { network_ = network; }
  int handsScored() const { return handsScored_; }
  int gamesOver() const { return gamesOver_; }

  void AnimateCard(const Card& card, int fromX, int fromY, int toX, int toY, bool blink) override;
  void PauseMs(int ms) override;
  void RepaintRect(int x, int y, int height, int width) override;
  void RepaintTable() override;
  void SetBusy(bool busy) override;
  void ShowPhase(int phase, const GameState& state) override;
  void ShowStatusError(int index, const std::string& text) override;
  void SetRulesHint(const std::string& hint) override;
  void EnableUndo(bool enabled) override;
  void ShowEndHand(bool visible, bool enabled) override;
  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override;
  std::string InputBox(const std::string& title, const std::string& prompt, const std::string& proposal) override;
  void ShowWhoseTurn(const std::string& text) override;
  void ShowScoring(const HandResultView& view) override;
  bool ShowGameOver(const GameOverView& view) override;
  void QuitAfterGame() override;
  void PlaySoundEvent(Sound sound) override;
  void SendGameCommand(PeerToken token, const std::string& payload) override;
  void SavedGameLoaded(const std::string& file) override;
  void DeferCommands() override;
  void PostProcessCommands() override;
  void RecordHandScore(int difference, RecordsContext& records) override;
  void RecordMatchScore(int difference, RecordsContext& records) override;
  void CountGameResult(int humanTotal, int opponentTotal) override;
  void AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                       const std::string& opponent) override;
  void ShowHighScores(int level, int kind, int place) override;

 private:
  std::string NextAnswer();
  bool NextAnswerIsYes();

  std::ostream& out_;
  std::deque<std::string> answers_;
  bool quitRequested_ = false;
  NetworkPlay* network_ = nullptr;
  int handsScored_ = 0;
  int gamesOver_ = 0;
};

}  // namespace meldora
