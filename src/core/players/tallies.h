#pragma once

#include <array>

#include "core/rules/game.h"

namespace meldora {

// The card counts every decision of the computer reads, indexed by rank value,
// taken fresh from the game state. A trial (what the hand would hold after a
// take) is made on a copy, so the hand itself never moves for a test.
struct Tallies {
  Tallies() = default;

  RankCounts hand{};         // the computer's hand
  RankCounts meld{};         // the computer's meld columns, wild cards included
  RankCounts tabled{};       // the computer's melded cards of their own rank
  RankCounts humanMeld{};    // the human's meld columns
  RankCounts humanTabled{};  // the human's melded cards of their own rank
  RankCounts humanHand{};
  RankCounts pile{};
  RankCounts known{};  // cards the human took with the pile and still holds
  int handCount = 0;
  int pileCount = 0;
  int stockCount = 0;
  int meldsCount = 0;  // cards in the computer's melds, red threes included
  int humanHandCount = 0;
  int humanMeldsCount = 0;
  int canastas = 0;
  int humanCanastas = 0;
  int required = 1;  // canastas needed to go out
  int meldPoints = 0;
  bool frozen = false;  // the pile is frozen for the computer
  int blackThrees = 0;  // black threes in the computer's hand
  int pileBlackThrees = 0;

  int Wilds() const { return hand[kRankJoker] + hand[kRankDeuce]; }
  int WildsInMeld(int rank) const { return meld[rank] - tabled[rank]; }
  int Group(int rank) const { return hand[rank] + meld[rank]; }
  bool Melded() const { return meldPoints > 0; }
  bool HasCanastas() const { return canastas >= required; }
  bool HumanHasCanastas() const { return humanCanastas >= required; }

  // The hand as it would be with one more card of that rank.
  Tallies WithCardInHand(int rank) const;
  // The hand as it would be with one card of that rank less.
  Tallies WithoutCardInHand(int rank) const;
  // The melds as they would be with the pair of that rank in hand laid, with
  // a wild card when it starts a meld (the hand is left as it is).
  Tallies WithPairLaid(int rank) const;
  // The hand as it would be with the whole discard pile in it.
  Tallies WithPileInHand() const;

 private:
  // Copies the state's counts, which must be current, without clearing the
  // tallies first: the computer reads them hundreds of times a hand.
  explicit Tallies(const GameState& s);
  friend Tallies ReadTallies(GameState& s);
};

// Recounts the game state (RefreshRankTally) and reads the tallies.
Tallies ReadTallies(GameState& s);

// Ranks of the ordinary melds, fours to aces.
inline constexpr int kLowestMeldRank = kRankFour;
inline constexpr int kHighestMeldRank = kRankAce;

// The point value of a natural card of that rank.
int RankPoints(int rank);

// Position in the computer's hand of its first card of that rank; -1 when none.
int FirstInHand(const GameState& s, int rank);

}  // namespace meldora
