#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/rules/game.h"
#include "script_runner.h"

namespace meldora::testing {

// A table driven through the headless driver's script commands, so tests see
// the texts exactly as the player would.
class Table {
 public:
  explicit Table(std::uint64_t seed = 1) : runner_(out_, seed) { Run("opponent script"); }

  GameState& s() { return runner_.game().state; }
  Game& game() { return runner_.game(); }

  // Runs script lines; each must be accepted.
  void Run(const std::string& lines);
  // Runs one line and returns what it did.
  LineResult Try(const std::string& line) { return runner_.RunLine(line); }

  // Deals with the stock fixed from the top: the opponent's 15 cards, the
  // human's 15, the card turned up, then the cards drawn next. Hands named
  // short are filled with plain cards that no test relies on.
  struct Deal {
    std::string opponent{};
    std::string human{};
    std::string pile = "KH";
    std::string next{};
    bool humanFirst = true;
  };
  void DealHand(const Deal& deal);

  // The output since the last call.
  std::string TakeOutput();
  bool Printed(const std::string& text);

 private:
  std::ostringstream out_;
  ScriptRunner runner_;
  size_t read_ = 0;
};

// Count of cards anywhere in the game: must always be 108.
int CardsAccountedFor(const GameState& s);

std::vector<std::string> Words(const std::string& text);

}  // namespace meldora::testing
