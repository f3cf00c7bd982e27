#pragma once

#include <vector>

#include "engine/game.h"

namespace meldora {

// The game as the human's seat sees it, with the cards it cannot see dealt
// anew at random: the opponent's hand, apart from the cards the human saw it
// take with the pile (knownOpponentCards), and the order of the stock. Built
// from what the seat sees only: the hidden cards are found as the deck less
// every card on view, so two games that differ only in hidden cards give the
// same deals. The opponent's memory is hidden too and starts afresh.
class Determinizer {
 public:
  explicit Determinizer(const GameState& view);

  // One deal of the hidden cards into `into` (a copy of the view).
  void Deal(Random& random, GameState& into) const;

 private:
  GameState view_;
  std::vector<Card> known_;   // placed in the opponent's hand first
  std::vector<Card> unseen_;  // in a fixed order, shuffled by every deal
};

}  // namespace meldora
