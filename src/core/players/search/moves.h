#pragma once

#include <string>
#include <vector>

#include "core/rules/game.h"

namespace meldora {

// Cards laid onto one column of the human's melds: natural cards of the
// column's rank from the hand, then wild cards (a click lays a joker before a
// deuce). Column 2 takes black threes, column 1 wild cards only.
struct LayStep {
  int column = 0;
  int naturals = 0;
  int wilds = 0;

  bool operator==(const LayStep&) const = default;
};

enum class MoveKind { Draw, TakePile, EndHand, Meld, DoneMelding, Discard, DiscardRedThree };

// One move of the human's seat as the search player weighs it: a click, or
// the few clicks that only make sense together (a new meld of three, a pile
// take with the cards that match its top card, a first meld that reaches the
// minimum). DoneMelding lays nothing: the discard comes next.
struct SeatMove {
  MoveKind kind = MoveKind::Draw;
  std::vector<LayStep> lays;  // TakePile: laid once the pile is taken; Meld: the meld
  int card = 0;               // Discard, DiscardRedThree: the card's code

  bool operator==(const SeatMove&) const = default;
};

// The decisions of a turn, in order.
enum class TurnStage { Draw, Meld, Discard, Over };
TurnStage StageOf(const GameState& s, bool doneMelding);
// The human's turn is over: the opponent moves, or the hand has ended.
inline bool TurnOver(const GameState& s) { return s.opponentsTurn || s.turnPhase == kPhaseHandOver; }

// The moves worth weighing at the stage the human's seat is in. Every one is
// tried on a copy: it is legal, and afterwards the turn can still end
// legally (a discard is allowed, or the turn is over).
std::vector<SeatMove> CandidateMoves(const GameState& s, bool doneMelding);

// Makes the move through the human's own clicks.
void PlayMove(Game& g, const SeatMove& move);

// The move in words for the status bar: "Take the discard pile", "Meld the
// three kings", "Discard 7♦".
std::string DescribeMove(const GameState& s, const SeatMove& move);

// What the human would click first for the move.
struct ClickTarget {
  enum class Place { Stock, DiscardPile, EndHandButton, Hand, Melds };
  Place place = Place::Stock;
  int index = -1;  // the card's index in the hand or the melds
};
ClickTarget TargetOf(const GameState& s, const SeatMove& move);
// Everything the player clicks for the move, so that an outline shows what the
// words say: the pile, the button or the card, and for a meld every card it
// lays from the hand and the meld a wild card is added to. The wild card of a
// new meld is laid by the game with its pair, or by a click on the meld then.
// TargetOf comes first.
std::vector<ClickTarget> OutlineOf(const GameState& s, const SeatMove& move);

// The index of the last card of that code in the pile, -1 when none.
int LastOfCode(const CardPile& pile, int code);
// The card of a meld column laid last (the one shown whole), -1 when none.
int TopOfColumn(const GameState& s, int column);

}  // namespace meldora
