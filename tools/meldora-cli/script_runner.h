#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/game.h"
#include "script_host.h"

namespace meldora {

enum class LineStatus { Done, BadInput, Quit, Stopped };

struct LineResult {
  LineStatus status = LineStatus::Done;
  std::string message;
};

// Runs the commands of a script on one game, the human seat played by the
// script's moves and the opponent seat by the computer or by `peer` lines.
class ScriptRunner {
 public:
  ScriptRunner(std::ostream& out, std::uint64_t seed);

  LineResult RunLine(const std::string& line);
  Game& game() { return game_; }

 private:
  using Words = std::vector<std::string>;
  LineResult Dispatch(const Words& words);
  LineResult Rules(const Words& words);
  LineResult Option(const Words& words);
  LineResult Opponent(const Words& words);
  LineResult Deal(const Words& words);
  LineResult Meld(const Words& words);
  LineResult Add(const Words& words);
  LineResult DiscardCard(const Words& words);
  LineResult DiscardRedThreeCard(const Words& words);
  LineResult Key(const Words& words);
  LineResult Peer(const Words& words);
  LineResult Answer(const Words& words);
  LineResult SaveTo(const Words& words);
  LineResult LoadFrom(const Words& words);
  LineResult HintLine(const Words& words);
  void ClickAt(MouseButton button, const Card& card, Modifiers mods);

  std::ostream& out_;
  std::uint64_t seed_;
  ScriptHost host_;
  Random random_;
  Game game_;
};

}  // namespace meldora
