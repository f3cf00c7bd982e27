#pragma once

#include <memory>
#include <vector>

#include "core/players/search/quiet_game.h"

namespace meldora {

// The game as the human's seat sees it, with the cards it cannot see dealt
// anew at random: the opponent's hand, apart from the cards the human saw it
// take with the pile (knownOpponentCards), and the order of the stock. Built
// from what the seat sees only: the hidden cards are found as the deck less
// every card on view, so two games that differ only in hidden cards give the
// same deals. The opponent's memory is hidden too and starts afresh.
//
// With a model of the opponent (its computer level), a deal is also weighed
// by what the opponent did in sight of the human: a deal in which the model
// would not have made the discard now on top of the pile is mostly dealt
// again (a card a player throws away is seldom one it has more of).
class Determinizer {
 public:
  Determinizer(const GameState& view, int opponentModel);
  Determinizer(const Determinizer&) = delete;
  Determinizer& operator=(const Determinizer&) = delete;

  // One deal of the hidden cards into `into` (a copy of the view).
  void Deal(Random& random, GameState& into);

 private:
  void DealOnce(Random& random, GameState& into) const;
  bool ExplainsDiscard(const GameState& deal, Random& random);

  GameState view_;
  std::vector<Card> known_;   // placed in the opponent's hand first
  std::vector<Card> unseen_;  // in a fixed order, shuffled by every deal
  std::vector<Card> redThrees_;  // unseen ones: only ever in the stock
  int model_;
  bool lastDiscardSeen_ = false;  // the top of the pile is the opponent's last discard
  std::unique_ptr<QuietGame> trial_;
};

}  // namespace meldora
