// Meld validation at discard time, the canasta bookkeeping, and laying cards.
#include "table_fixture.h"

namespace meldora::testing {
namespace {

// The refusal shown when the human tries to discard after laying these cards.
struct RefusalCase {
  // The name becomes the test's name through the lambda at the end of INSTANTIATE_TEST_SUITE_P;
  // moves are command lines run after the draw, and discard is the card named to the discard
  // command.
  const char* name;
  std::string human;
  std::string moves;
  std::string discard;
  std::string refusal;  // empty: the discard is accepted
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, DiscardShowsTheFirstBrokenRule) {
  const RefusalCase& c = GetParam();
  Table t;
  t.DealHand({.human = c.human, .next = "QH"});
  t.Run("draw\n" + c.moves);
  // Output of the deal, draw and melds is thrown away, so only the discard's reply is searched.
  t.TakeOutput();
  t.Run("discard " + c.discard);
  const std::string out = t.TakeOutput();
  if (c.refusal.empty()) {
    EXPECT_EQ(out.find("status-error"), std::string::npos) << out;
    EXPECT_TRUE(t.s().opponentsTurn);
  } else {
    EXPECT_NE(out.find("status-error 4 Discarding is not possible now: " + c.refusal), std::string::npos) << out;
  }
}

// In FirstMeldBelowMinimum, three nines at 10 and three fives at 5 make 3×10 + 3×5 = 45, under the
// 50 named in the refusal. FourWildCards lays two jokers and two deuces on their own, which is
// refused unless they form a canasta.
INSTANTIATE_TEST_SUITE_P(
    Melds, Refusals,
    ::testing::Values(
        RefusalCase{"TwoNinesAndAJoker", "9S 9H JK AS AH AC", "meld 9S\nmeld 9H\nmeld AS shift", "QH", ""},
        // As many wild cards as naturals is still a meld.
        RefusalCase{"TwoNinesAndTwoJokers", "9S 9H JK JK AS AH AC", "meld 9S\nmeld 9H\nadd 9\nmeld AS shift", "QH",
                    ""},
        RefusalCase{"TwoNinesAndThreeWildCards", "9S 9H JK JK 2C AS AH AC",
                    "meld 9S\nmeld 9H\nadd 9\nadd 9\nmeld AS shift", "QH",
                    "there are too many wildcards within one rank"},
        RefusalCase{"ShortMeld", "9S 9H KS", "meld 9S\nmeld 9H", "KS",
                    "every melded rank must contain at least three cards"},
        RefusalCase{"FirstMeldBelowMinimum", "9S 9H 9C 5S 5C 5D", "meld 9S shift\nmeld 5S shift", "QH",
                    "your first meld must be at least 50 points (currently 45 points)"},
        RefusalCase{"FourWildCards", "JK JK 2S 2C 2D 2H 2S AS AH AC",
                    "meld AS shift\nmeld JK\nmeld JK\nmeld 2S\nmeld 2S", "QH", "wildcards must be melded as a canasta"},
        RefusalCase{"BlackThreeMayBeDiscarded", "3S 3C 3S AS AH AC", "meld AS shift", "3S", ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST(Melds, FirstMeldBelowMinimumStandsWhenGoingOutWithTheDiscard) {
  Table t;
  t.DealHand({.human = "9S 9H 9C 5S 5C 5D", .next = "KS"});
  GameState& s = t.s();
  // Hand down to the six cards; a canasta already on the table lets the player go out.
  s.humanHand.count = 6;
  s.humanMeldInfo.canastaCount = 1;
  t.Run("draw\nmeld 9S shift\nmeld 5S shift");
  ASSERT_EQ(s.humanHand.count, 1);
  // Laying three nines and three fives (45 points) leaves one card. CanDiscard with 0 accepts it,
  // because going out with that card lets the short first meld stand; the plain call still applies
  // the 50-point minimum.
  EXPECT_TRUE(CanDiscard(s, 0)) << s.discardRefusal;
  EXPECT_FALSE(CanDiscard(s)) << "with the card still in hand the minimum applies";
}

TEST(Melds, GoingOutWithoutTheCanastasIsRefused) {
  Table t;
  // The rule is set before the deal, and one canasta is forced in below, one short of the two
  // required.
  t.Run("rules canastasToGoOut=2");
  t.DealHand({.human = "9S 9H 9C AS AH AC", .next = "KS"});
  GameState& s = t.s();
  s.humanHand.count = 6;
  s.humanMeldInfo.canastaCount = 1;
  t.Run("draw\nmeld 9S shift\nmeld AS shift");
  ASSERT_EQ(s.humanHand.count, 1);
  EXPECT_FALSE(CanDiscard(s, 0));
  EXPECT_EQ(s.discardRefusal, "you need at least two Canastas to go out");
}

TEST(Melds, BonusCountsForTheInitialMeld) {
  for (bool bonusCounts : {false, true}) {
    Table t;
    t.Run(std::string("rules bonusCountsForMeld=") + (bonusCounts ? "1" : "0"));
    t.DealHand({.human = "5S 5S 5C 5C 5D 5D 5H", .next = "KS"});
    // All seven fives go down at once as a canasta worth 7×5 = 35 points in cards, below 50. The
    // discard passes only when the canasta bonus counts toward the first meld.
    t.Run("draw\nmeld 5S shift");
    EXPECT_EQ(t.s().humanMeldInfo.canastaCount, 1);
    EXPECT_EQ(CanDiscard(t.s(), 0), bonusCounts) << t.s().discardRefusal;
  }
}

TEST(Melds, BlackThreesOnlyWhenGoingOut) {
  Table t;
  t.DealHand({.human = "3S 3C 3S KS"});
  GameState& s = t.s();
  t.Run("draw\nmeld 3S");
  EXPECT_TRUE(t.Printed("status-error 6 Black Threes can only be melded as the last cards when going out"));
  // Down to three black threes and one card, with a canasta on the table.
  s.humanHand.count = 4;
  s.humanMeldInfo.canastaCount = 1;
  // With one card left besides the threes and a canasta down, laying all three with shift counts
  // as going out, so they are accepted.
  t.Run("meld 3S shift");
  EXPECT_EQ(CountBlackThrees(s.humanMelds), 3);
  EXPECT_TRUE(s.blackThreesAllowed);
}

TEST(Canasta, KindsAndTheCardShownOnTop) {
  struct Case {
    const char* human;
    const char* moves;
    int column;
    int kind;
    const char* top;  // the card drawn on top of the squared column
  };
  const Case cases[] = {
      // four naturals (one black) and three wild cards: mixed, a black natural on top
      {"9H 9H 9D 9S JK JK 2C", "meld 9H shift\nadd 9 shift", 8, kMixed, "9S"},
      // seven naturals: natural, a red one on top
      {"9H 9H 9D 9D 9S 9S 9C", "meld 9H shift", 8, kNatural, "9D"},
      // seven wild cards: the wild-card canasta
      {"JK JK JK 2C 2C 2D 2H", "meld JK shift", 1, kWildCanasta, nullptr},
  };
  for (const Case& c : cases) {
    Table t;
    t.DealHand({.human = c.human});
    GameState& s = t.s();
    t.Run(std::string("draw\n") + c.moves);
    EXPECT_EQ(s.humanMeldInfo.canastaCount, 1) << c.human;
    EXPECT_EQ(s.humanMeldInfo.canastaKind[c.column], c.kind) << c.human;
    int lastInColumn = -1;
    int y = -1;
    bool squared = true;
    // Walks only the cards in the tested column. squared turns false if any card's y differs from
    // the one before, and lastInColumn ends on the highest index, the card drawn on top. If the
    // column has no cards, y stays -1 and the check below fails.
    for (int i = 0; i < s.humanMelds.count; ++i) {
      if (MeldColumnOf(s, s.humanMelds.cards[i]) != c.column) continue;
      if (y >= 0 && s.humanMelds.cards[i].y != y) squared = false;
      y = s.humanMelds.cards[i].y;
      lastInColumn = i;
    }
    EXPECT_TRUE(squared) << c.human;
    // A completed canasta is squared onto one row, one kCardStep below humanMeldY.
    EXPECT_EQ(y, s.geometry.humanMeldY + kCardStep);
    if (c.top) {
      EXPECT_EQ(CardShortName(s.humanMelds.cards[lastInColumn].code), c.top) << c.human;
    }
  }
}

TEST(Canasta, CountedOnceAndWhenSeveralCardsCompleteIt) {
  Table t;
  t.DealHand({.human = "9H 9H 9D 9D 9S 9S 9C 9C"});
  GameState& s = t.s();
  t.Run("draw\nmeld 9H\nmeld 9H\nmeld 9D\nmeld 9D\nmeld 9S");
  EXPECT_EQ(s.humanMeldInfo.canastaCount, 0);
  // Three cards at once take the column from five to eight.
  t.Run("meld 9S shift");
  EXPECT_EQ(s.humanMeldInfo.canastaCount, 1);
  // All eight nines count as naturals in column 8, and the canasta is counted once, though three
  // cards crossed the seven mark together.
  EXPECT_EQ(s.humanMeldInfo.naturalCount[8], 8);
  EXPECT_TRUE(t.Printed("sound 9"));
}

TEST(Laying, ShiftLaysTheRankButKeepsOneCardWithoutCanastas) {
  Table t;
  t.DealHand({.human = "9S 9H 9C", .next = "KS"});
  GameState& s = t.s();
  s.humanHand.count = 3;
  t.Run("draw");  // four cards: three nines and the one drawn
  // Removes the drawn card at index 3, so the hand is just the three nines again.
  RemoveCardAt(s.humanHand, +1, 3, false, s.humanHand.cards[3].rank);
  t.Run("meld 9S shift");
  EXPECT_EQ(s.humanHand.count, 1);
  // Without a canasta the hand cannot be emptied, so shift lays two nines and keeps one in hand.
  EXPECT_EQ(s.humanMelds.count, 2);
}

TEST(Laying, CtrlLaysUpToThree) {
  Table t;
  t.DealHand({.human = "9S 9H 9C 9D KS"});
  t.Run("draw\nmeld 9S ctrl");
  EXPECT_EQ(t.s().humanMelds.count, 3);
  t.Run("meld 9D ctrl");  // the meld has three already
  EXPECT_EQ(t.s().humanMelds.count, 3);
}

TEST(Laying, PairGetsAWildCardAtOnce) {
  Table t;
  t.DealHand({.human = "9S 9H JK 2C KS"});
  t.Run("draw\nmeld 9S\nmeld 9H");
  GameState& s = t.s();
  Recount(s);
  // The second nine makes a pair, and a wild card from the hand is added at once. After Recount,
  // column 8 holds three cards with the joker (code 53) on top, and the move is sent as
  // MELDWILDCARD 53 8.
  EXPECT_EQ(s.meldCount[kHuman][8], 3);
  EXPECT_EQ(s.humanMelds.Top().code, kJoker);
  EXPECT_TRUE(t.Printed("send MELDWILDCARD 53 8"));
}

TEST(Laying, WildCardCanasta) {
  {
    Table t;
    t.Run("rules wildcardCanastaAllowed=0");
    t.DealHand({.human = "JK"});
    t.Run("draw\nmeld JK");
    EXPECT_TRUE(t.Printed("status-error 8 Wildcard Canastas are not allowed with the current rules"));
  }
  {
    Table t;
    t.DealHand({.human = "JK JK JK 2C 2C 2D"});
    t.Run("draw\nmeld JK");
    EXPECT_TRUE(t.Printed("status-error 7 You need at least seven wildcards to create a wildcard Canasta"));
  }
  {
    Table t;  // one in the column, six more laid at once
    t.DealHand({.human = "JK JK JK JK 2C 2C 2D"});
    // One joker in the wild column plus six laid at once with shift reach the seven that error 7
    // asks for.
    t.Run("draw\nmeld JK\nmeld JK shift");
    EXPECT_EQ(t.s().humanMeldInfo.canastaKind[kWildColumn], kWildCanasta);
  }
}

TEST(Keyboard, SelectionKeysClickTheColumns) {
  Table t;
  t.DealHand({.human = "9S 9H 9C KS KH KC JK", .next = "5H"});
  GameState& s = t.s();
  t.Run("key F6\nkey F8\nkey 9");
  EXPECT_EQ(s.humanMelds.count, 1);
  EXPECT_EQ(s.turnPhase, kPhaseKeyMeld) << "the selection stays for the next key";
  t.Run("key 9\nkey 9\nkey K shift\nkey F9\nkey 9");
  Recount(s);
  // Column 8 ends with four cards, one more than the three nines dealt.
  EXPECT_EQ(s.meldCount[kHuman][8], 4);
  t.Run("key Esc");
  EXPECT_EQ(s.turnPhase, kPhaseMeld);
  t.Run("key F10\nkey 0");
  EXPECT_TRUE(s.opponentsTurn);
  EXPECT_EQ(s.turnPhase, kPhaseOpponent) << "no selection phase once the turn has passed";
}

TEST(Keyboard, CtrlF11OpensTheOpponentsHand) {
  Table t;
  t.DealHand({});
  t.Run("key Ctrl+F11");
  EXPECT_EQ(t.s().opponentHandStep, 12);
  EXPECT_EQ(t.s().opponentHand.cards[0].faceUp, 1);
  // The same key written with the modifier after it is also handled, and it moves the step from 12
  // to 10.
  t.Run("key F11 ctrl");
  EXPECT_EQ(t.s().opponentHandStep, 10);
}

}  // namespace
}  // namespace meldora::testing
