/*
 * Checks the card and rule primitives directly on CardPile, UndoStack and RuleSettings values,
 * with no table around them. It covers how a card code maps to a rank value, a score and names
 * that parse back, and how cards in a table column shift when one is removed. It also checks how
 * removal by code and the undo stack behave at their edges, and which rules are on by default.
 * ColumnFixture builds the pile whose y positions the removal tests check.
 */
#include <gtest/gtest.h>

#include "core/rules/card.h"
#include "core/rules/rules.h"

namespace meldora {
namespace {

TEST(Cards, RankValuesAndPoints) {
  struct Case {
    int code;
    int rank;
    int points;
  };
  // Codes 2, 15, 28 and 41 all give rank value 2, thirteen codes apart, yet only the first two
  // score 5; the joker's code 53 has rank value 0.
  const Case cases[] = {
      {13, 13, 20},  // ace of spades
      {14, 1, 20},   // deuce of clubs
      {53, 0, 50},   // joker
      {2, 2, 5},     // black threes
      {15, 2, 5},
      {28, 2, 0},    // red threes score only through their bonus
      {41, 2, 0},
      {3, 3, 5},     // four of spades
      {6, 6, 5},     // seven
      {7, 7, 10},    // eight
      {12, 12, 10},  // king
  };
  // The code is streamed into each failure message, so a broken row names itself.
  for (const Case& c : cases) {
    EXPECT_EQ(RankValueOf(c.code), c.rank) << c.code;
    EXPECT_EQ(CardPoints(c.code), c.points) << c.code;
  }
}

TEST(Cards, NamesRoundTrip) {
  EXPECT_EQ(CardImageName(MakeCard(0, 0)), "spade2");
  EXPECT_EQ(CardImageName(MakeCard(3, 8)), "heart10");
  EXPECT_EQ(CardImageName(MakeCard(2, 11)), "diamondh");
  EXPECT_EQ(CardImageName(MakeCard(1, 12)), "cluba");
  EXPECT_EQ(CardImageName(kJoker), "joker");
  // Every code from 1 to 53, joker included, must come back unchanged from short name and parse;
  // ParseCardCode returns 0 for text it rejects, as the next two lines check.
  for (int code = 1; code <= 53; ++code) EXPECT_EQ(ParseCardCode(CardShortName(code)), code);
  EXPECT_EQ(ParseCardCode("10h"), MakeCard(3, 8));
  EXPECT_EQ(ParseCardCode("1H"), 0);
  EXPECT_EQ(ParseCardCode("QX"), 0);
}

// A column of three cards growing downwards, and a card of another column below them.
struct ColumnFixture {
  CardPile pile;
  // Column 8 starts at y 100, and the three nines stack in it 12 apart, at 112, 124 and 136; the
  // removal tests rely on these values.
  ColumnFixture() {
    pile.columns[8] = {30, 100};
    pile.columns[9] = {60, 100};
    for (int code : {8, 21, 34}) {  // three nines
      Card c = NewCard(code, 0);
      PlaceInColumn(pile, true, false, c);
      PushCard(pile, c);
    }
    Card ten = NewCard(9, 0);
    ten.y = 200;
    PlaceAtColumn(pile, true, false, ten, 9);
    ten.y = 200;  // far down the table, in another column
    PushCard(pile, ten);
  }
};

TEST(Cards, RemovingFromAColumnClosesItUp) {
  ColumnFixture f;
  ASSERT_EQ(f.pile.cards[0].y, 112);
  ASSERT_EQ(f.pile.cards[2].y, 136);
  // Removes index 1 (the middle nine, y 124) from column 8 unsquared: the card at 136 moves up to
  // 124, and the column's y drops by the same 12, to 124.
  const Card removed = RemoveCardAt(f.pile, +1, 1, false, 8);
  EXPECT_EQ(removed.code, 21);
  EXPECT_EQ(f.pile.count, 3);
  EXPECT_EQ(f.pile.cards[0].y, 112);  // above the gap: stays
  EXPECT_EQ(f.pile.cards[1].y, 124);  // below the gap: moves up one step
  EXPECT_EQ(f.pile.cards[2].y, 200);  // another column: stays
  EXPECT_EQ(f.pile.columns[8].y, 124);
}

TEST(Cards, RemovingFromASquaredColumnKeepsIt) {
  ColumnFixture f;
  // Squared, removing index 0 shifts nothing: the old second card keeps y 124 and becomes
  // cards[0], and the column stays at 136.
  RemoveCardAt(f.pile, +1, 0, true, 8);
  EXPECT_EQ(f.pile.cards[0].y, 124);
  EXPECT_EQ(f.pile.columns[8].y, 136);
}

TEST(Cards, RemoveByCodeTakesTheLowerIndex) {
  CardPile pile;
  PushCard(pile, NewCard(8, 1));
  PushCard(pile, NewCard(5, 0));
  PushCard(pile, NewCard(8, 0));
  // Matching is by code alone: the deck-1 nine at index 0 goes rather than the deck-0 nine asked
  // for, and the return is the new count, 2. A code absent from the pile leaves both count and
  // return at 2.
  EXPECT_EQ(RemoveCardByCode(pile, NewCard(8, 0)), 2);
  EXPECT_EQ(pile.cards[0].code, 5);
  EXPECT_EQ(pile.cards[1].deck, 0);
  EXPECT_EQ(RemoveCardByCode(pile, NewCard(30, 0)), 2);
}

TEST(Cards, PopUndoOnEmptyStackLeavesTheCard) {
  UndoStack stack;
  Card card = NewCard(7, 1);
  int spacing = 99;
  EXPECT_FALSE(PopUndo(stack, card, spacing));
  EXPECT_EQ(card.code, 7);
  EXPECT_EQ(spacing, 99);
  // Pops come back last in, first out, so the second push (code 10, spacing 57) is returned first.
  PushUndo(stack, NewCard(9, 0), 45);
  PushUndo(stack, NewCard(10, 0), 57);
  ASSERT_TRUE(PopUndo(stack, card, spacing));
  EXPECT_EQ(card.code, 10);
  EXPECT_EQ(spacing, 57);
}

TEST(Rules, DefaultsAndHoylePreset) {
  const RuleSettings defaults;
  EXPECT_EQ(defaults.canastasToGoOut, 1);
  EXPECT_EQ(defaults.cardsPerDraw, 1);
  EXPECT_TRUE(defaults.addTopCardToCanasta && defaults.topCardCounts && defaults.initiallyFrozen &&
              defaults.frozenPerPlayer && defaults.naturalPairRequired && defaults.redThreeDrawsExtra &&
              defaults.wildcardCanastaAllowed);
  EXPECT_FALSE(defaults.canastaRequired || defaults.naturalPairForExisting || defaults.redThreeFreezes ||
               defaults.bonusCountsForMeld);

  RuleSettings hoyle = defaults;
  hoyle.canastasToGoOut = 2;
  hoyle.cardsPerDraw = 2;
  hoyle.addTopCardToCanasta = false;
  hoyle.naturalPairRequired = false;
  hoyle.wildcardCanastaAllowed = false;
  // HoyleRules must equal the defaults with exactly these five fields changed, so any other
  // difference fails.
  EXPECT_EQ(HoyleRules(), hoyle);
}

}  // namespace
}  // namespace meldora
