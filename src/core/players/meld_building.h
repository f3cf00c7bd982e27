#pragma once

#include "core/players/tallies.h"
#include "core/rules/game.h"

namespace meldora {

inline constexpr int kCanastaSize = 7;
// The most wild cards the levels put into a canasta.
inline constexpr int kMostWildsInCanasta = 3;

enum class ScanOrder { FromFirst, FromLast };

// How one level builds its melds. The three levels share the meld-building
// operations and differ only in these values.
struct MeldPolicy {
  ScanOrder redThreeScan;  // the order red threes leave the hand
  ScanOrder layRankScan;   // which card of a rank LayRank lays next
  // ExtendMelds keeps reservePerRequired x required + reserveLacking cards
  // while the canastas are lacking, and reservePerKeep x keep afterwards.
  int reservePerRequired;
  int reserveLacking;
  int reservePerKeep;
  bool layOneLessOnExactBudget;  // ExtendMelds lays one card less of a rank that uses up the budget
  bool layOutBlackThrees;        // LayOutHand lays three or more black threes too
  bool keepWildForDiscard;       // LayOutHand keeps a card for the discard, a wild card if need be
};

inline constexpr MeldPolicy kExpertMelds{
    .redThreeScan = ScanOrder::FromLast,
    .layRankScan = ScanOrder::FromLast,
    .reservePerRequired = 6,
    .reserveLacking = 2,
    .reservePerKeep = 2,
    .layOneLessOnExactBudget = false,
    .layOutBlackThrees = true,
    .keepWildForDiscard = false,
};

inline constexpr MeldPolicy kAdvancedMelds{
    .redThreeScan = ScanOrder::FromFirst,
    .layRankScan = ScanOrder::FromLast,
    .reservePerRequired = 0,
    .reserveLacking = 6,
    .reservePerKeep = 0,
    .layOneLessOnExactBudget = false,
    .layOutBlackThrees = true,
    .keepWildForDiscard = false,
};

inline constexpr MeldPolicy kBeginnerMelds{
    .redThreeScan = ScanOrder::FromFirst,
    .layRankScan = ScanOrder::FromFirst,
    .reservePerRequired = 0,
    .reserveLacking = 6,
    .reservePerKeep = 0,
    .layOneLessOnExactBudget = true,
    .layOutBlackThrees = false,
    .keepWildForDiscard = true,
};

// Whether the last card of the hand may be laid onto that column: emptying the
// hand is going out, which needs the canastas once the card lies there. True
// while the hand holds more than one card.
bool MayLayLastCard(GameState& s, int column, bool wild);
// Lays every red three of the hand, each followed by a pause.
void LayRedThrees(Game& g, const MeldPolicy& policy);
// Lays cards of the rank from the hand in the policy's order, up to limit (0:
// all), never the last card unless it goes out.
void LayCardsOfRank(Game& g, ScanOrder order, int rank, int limit = 0);
// LayCardsOfRank, then a wild card when the meld (fours and up) holds exactly two cards.
void LayRank(Game& g, const MeldPolicy& policy, int rank, int limit = 0);
// Adds count wild cards to the meld of that rank, never the last card unless it goes out.
void AddWildCards(Game& g, int rank, int count);
// The highest rank that the hand (top card included), the pile and the melds
// could make a canasta of; 0 when there is none.
int CanastaTargetScan(const Tallies& t, int topRank, int wildsReserved);
// Completes the canastas the hand allows with at most three wild cards each,
// always keeping a card (the Advanced and Beginner way; the Expert has its own).
void CompleteCanastas(Game& g, const MeldPolicy& policy);
// Lays the ranks that can be laid while keeping the policy's reserve in hand.
void ExtendMelds(Game& g, const MeldPolicy& policy, int keep);
// Goes out by melding when the hand allows it: pairs with a wild card each,
// the remaining wild cards spread over the melds, each meld keeping at least
// as many natural cards as wild cards. Nothing is laid without the canastas
// to go out, nor when a wild card would find no place.
void LayOutHand(Game& g, const MeldPolicy& policy);

}  // namespace meldora
