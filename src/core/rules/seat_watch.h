#pragma once

#include <vector>

#include "core/rules/game.h"

namespace meldora {

// The kinds of action the human's seat takes on the table.
enum class SeatAction { Draw, TakePile, Meld, Discard, DiscardRedThree, EndHand };

// A card the seat moved in a turn played for it by a computer level: drawn
// from the stock, taken from the pile, laid on a meld column or discarded.
struct SeatCardStep {
  SeatAction action = SeatAction::Draw;
  Card card;
  int column = -1;  // for a card laid
};

// Told of every action of the human's seat, with the game as it lay just
// before and just after (after a discard the opponent's turn may have been
// played already). An action the rules refused leaves the seat as it was.
// Nothing the watch does may change the game.
//
// The hand's scoring shows inside the action that ended the hand (going
// out, or the discard after which the opponent went out), and offers the
// review of the hand: so the watch hears HandOver there, before the
// scoring, and Acted only when the action returns.
class SeatWatch {
 public:
  virtual ~SeatWatch() = default;
  // `index` is the card clicked, in the hand or in the melds (-1 for none).
  virtual void Acting(const GameState& before, SeatAction action, int index) = 0;
  virtual void Acted(const GameState& after) = 0;
  // The hand is over, with the game as the hand left it; comes before its
  // scoring, inside the action that ended it if the seat's action did.
  virtual void HandOver(const GameState& now) = 0;
  // A whole turn played for the seat (autoplay), card by card.
  virtual void TurnPlayed(const GameState& before, const std::vector<SeatCardStep>& steps) = 0;
};

// Brackets one action of the human's seat for the game's watch, if it has one.
class WatchedAction {
 public:
  WatchedAction(Game& g, SeatAction action, int index = -1) : g_(g) {
    if (g_.watch) g_.watch->Acting(g_.state, action, index);
  }
  ~WatchedAction() {
    if (g_.watch) g_.watch->Acted(g_.state);
  }
  WatchedAction(const WatchedAction&) = delete;
  WatchedAction& operator=(const WatchedAction&) = delete;

 private:
  Game& g_;
};

}  // namespace meldora
