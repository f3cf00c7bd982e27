#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/players/strategy.h"
#include "core/rules/game.h"

namespace meldora::testing {

// A generator whose draws the test dictates. Draws beyond those queued give
// the defaults; every draw is recorded with the range asked for.
class StubRandom : public Random {
 public:
  int Below(int n) override;
  double Real() override;
  std::unique_ptr<Random> Copy() const override { return std::make_unique<StubRandom>(*this); }

  std::deque<int> belows;
  std::deque<double> reals;
  int defaultBelow = 0;
  double defaultReal = 0.5;
  std::vector<int> belowRanges;
  int realsDrawn = 0;
};

// Counts what the computer showed through the host.
class RecordingHost : public Host {
 public:
  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override;
  void ShowScoring(const HandResultView& view) override { scorings.push_back(view); }
  void OpponentTakesRestOfPile() override {
    if (restOfPileTaken) restOfPileTaken();
  }
  bool Said(const std::string& text) const;

  std::vector<std::string> messages;
  std::vector<HandResultView> scorings;
  std::function<void()> restOfPileTaken;
};

// A table laid out card by card for one decision of the computer. Cards are
// written as the driver writes them ("9S", "9S/1", "JK"); in melds a wild card
// names the column it lies in ("JK@9", "2C@K"). The stock holds `stock` plain
// cards (fours to aces) below the `next` cards, which are drawn first.
struct Position {
  std::string hand{};   // the computer's hand, in hand order
  std::string melds{};  // the computer's melds, in the order laid
  std::string humanHand{};
  int humanFiller = 11;  // plain cards added to the human's hand
  std::string humanMelds{};
  std::string known{};  // cards the human took with the pile (they must be in its hand)
  std::string pile{};   // bottom first
  std::string next{};   // top of the stock, drawn first
  int stock = 40;       // cards in the stock in all
  int total = 0;        // the computer's game total
  bool frozen = false;
  RuleSettings rules{};
  int level = kBeginner;
};

class PositionTable {
 public:
  explicit PositionTable(const Position& p);
  PositionTable(const PositionTable&) = delete;
  PositionTable& operator=(const PositionTable&) = delete;

  Game& g() { return game; }
  GameState& s() { return game.state; }
  // The cards of a pile by name, in pile order.
  static std::string Names(const CardPile& pile);
  // The computer's meld column of that rank key ("9", "K", "W", "3") by name.
  std::string MeldColumn(const std::string& key);
  int CardsInPlay() const;

  StubRandom random;
  RecordingHost host;
  Game game{host, random, PlayComputerTurn};

 private:
  Card Take(const std::string& name);
  int used_[2 * (kJoker + 1)]{};
};

// Column of a rank key: "4".."10", "J", "Q", "K", "A", "W" (wild cards), "3".
int ColumnOfKey(const std::string& key);

}  // namespace meldora::testing
