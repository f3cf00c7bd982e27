// The Advanced player: its pile decision with its random tests, its meld phase
// and its discard choice on small positions.
#include "core/players/advanced.h"

#include "position.h"

namespace meldora::testing {
namespace {

// Seven queens in the melds, so the meld-phase tests below start with a canasta already laid.
constexpr const char* kQueenCanasta = "QS QH QD QS/1 QH/1 QD/1 QC";

// Default rules with only canastaRequired set, for the positions where the Advanced side has no
// canasta and none in reach.
RuleSettings CanastaRequired() {
  RuleSettings rules;
  rules.canastaRequired = true;
  return rules;
}

// x is the one real the position's random source returns; takes is the expected result of
// DecidePile.
struct PileCase {
  const char* what;
  Position position;
  double x;  // the random real drawn
  bool takes;
};

// gtest names a failing parameter through PrintTo, so only the case description is printed instead
// of the whole Position.
void PrintTo(const PileCase& c, std::ostream* os) { *os << c.what; }

class AdvancedPileTest : public ::testing::TestWithParam<PileCase> {};

TEST_P(AdvancedPileTest, Decides) {
  PositionTable t(GetParam().position);
  // The real is queued before the player is built, so any random test made during BeginTurn or
  // DecidePile reads x.
  t.random.reals = {GetParam().x};
  Advanced advanced(t.g());
  advanced.BeginTurn();
  EXPECT_EQ(advanced.DecidePile(), GetParam().takes);
}

// A meld of nines, one nine on top of the pile, none in hand.
Position NineOnTop(const char* pile) { return {.hand = "5D 6D 7D", .melds = "9S 9H 9D", .pile = pile}; }

INSTANTIATE_TEST_SUITE_P(
    Positions, AdvancedPileTest,
    ::testing::Values(
        // With 4 cards or fewer, 16 / n^2 >= 1 > x: only three of the rank in hand take the pile.
        PileCase{"a small pile and no group in hand", NineOnTop("4C 5C 6C 9C"), 0.99, false},
        PileCase{"a bigger pile, x above 16 / 25", NineOnTop("4C 5C 6C 7C 9C"), 0.99, true},
        PileCase{"a bigger pile, x below 16 / 25", NineOnTop("4C 5C 6C 7C 9C"), 0.5, false},
        PileCase{"a group in hand takes a small pile",
                 {.hand = "9S/1 9H/1 7D", .melds = "9S 9H 9D", .pile = "9C"},
                 0.99,
                 true},
        PileCase{"the canasta in reach with the pile",
                 {.hand = "9C JK 5D", .melds = "9S 9H 9D", .pile = "9H/1 9C/1"},
                 0.2,
                 true},
        // Canastas required and lacking, no canasta in reach: only a pile above five cards, at random.
        PileCase{"five cards never at random",
                 {.hand = "9S 9H 5D 6D", .melds = "QS QH QD", .pile = "4C 5C 6C 7C 9C", .rules = CanastaRequired()},
                 0.99,
                 false},
        PileCase{"six cards when x is above 25 / 36",
                 {.hand = "9S 9H 5D 6D", .melds = "QS QH QD", .pile = "4C 5C 6C 7C 8C 9C", .rules = CanastaRequired()},
                 0.9,
                 true},
        PileCase{"six cards, x below 25 / 36",
                 {.hand = "9S 9H 5D 6D", .melds = "QS QH QD", .pile = "4C 5C 6C 7C 8C 9C", .rules = CanastaRequired()},
                 0.5,
                 false},
        // Not melded: the initial meld must keep seven cards in hand.
        PileCase{"an initial meld that keeps seven cards",
                 {.hand = "9S 9H KS KH KD 4D 5D 6D 7D 8D 10D 4H", .pile = "4C 9C"},
                 0.99,
                 true},
        PileCase{"an initial meld that keeps six cards",
                 {.hand = "9S 9H KS KH KD 4D 5D 6D 7D 8D", .pile = "4C 9C"},
                 0.99,
                 false},
        // The rest of the pile joins the hand: three more cards make it nine.
        PileCase{"an initial meld that keeps seven cards with the rest of the pile",
                 {.hand = "9S 9H KS KH KD 4D 5D 6D 7D 8D", .pile = "4C 5C 6C 9C"},
                 0.99,
                 true}));

// total is the side's game score, which sets the initial-meld minimum: 50 at 0 and 90 at 1500 in
// the comments below. holds is the expected InitialMeldTest result.
struct InitialMeldCase {
  const char* hand;
  int total;
  bool holds;
};

// The first two hands differ by one card. Laying the kings and queens from thirteen cards keeps
// seven and holds; from twelve it keeps six and fails. The same ace hand fails at 0 and holds at
// 1500.
TEST(AdvancedInitialMeld, PairsAreFewForTheMinimum) {
  const InitialMeldCase cases[] = {
      {"KS KH KD QS QH QD 4D 5D 6D 7D 8D 10D 4C", 0, true},
      {"KS KH KD QS QH QD 4D 5D 6D 7D 8D 10D", 0, false},    // six cards would stay
      {"AS AH JK 4D 5D 6D 7D 8D 10D 4C 6C 7C", 0, false},    // no pair at the minimum of 50
      {"AS AH JK 4D 5D 6D 7D 8D 10D 4C 6C 7C", 1500, true},  // one pair at 90
      {"KS KH JK QS QH 2C 4D 5D 6D 7D 8D 10D 4C 6C", 1500, false},
      {"KS KH JK QS QH 2C AS AH 2D 4D 5D 6D 7D 8D 10D 4C", 3000, true},
  };
  // Each case builds its own PositionTable, so no state carries over. The streamed hand and total
  // name the failing case.
  for (const InitialMeldCase& c : cases) {
    PositionTable t({.hand = c.hand, .total = c.total});
    Advanced advanced(t.g());
    advanced.BeginTurn();
    EXPECT_EQ(advanced.InitialMeldTest(ReadTallies(t.s())).holds, c.holds) << c.hand << " at " << c.total;
  }
}

// The same eleven cards give kings at a total of 0 and aces at 3000, so the minimum decides which
// rank takes the jokers.
TEST(AdvancedInitialMeld, CanastaInitialMeldSpendsTheJokersOnTheHigherRanks) {
  // Aces take the three jokers (230 points); the kings then count deuces (100).
  for (const auto& [total, rank] : {std::pair{0, kRankKing}, std::pair{3000, kRankAce}}) {
    PositionTable t({.hand = "AS AH AD AC KS KH KD KC JK JK JK", .total = total});
    Advanced advanced(t.g());
    advanced.BeginTurn();
    EXPECT_EQ(advanced.CanastaInitialMeld(ReadTallies(t.s())), rank) << total;
  }
}

// Three kings in hand and the king on top of the pile make four naturals, and the three jokers
// bring the meld to seven.
TEST(AdvancedTakePile, LaysACanastaForTheInitialMeld) {
  PositionTable t({.hand = "KS KH KD JK JK JK 5D 6D 7D", .pile = "4C KC"});
  Advanced advanced(t.g());
  advanced.BeginTurn();
  advanced.TakePile();
  // The tally of 7 counts the jokers laid on the kings, since only four kings exist here. The
  // canasta is mixed because it holds wild cards, and the take leaves the pile unfrozen.
  EXPECT_EQ(ReadTallies(t.s()).meld[kRankKing], 7);
  EXPECT_EQ(t.s().opponentMeldInfo.canastaKind[kRankKing], kMixed);
  EXPECT_FALSE(t.s().pileFrozen);
}

// The nines go down with the joker and the three kings go down as a group. That leaves 5D alone,
// so the side can go out.
TEST(AdvancedMeldPhase, LaysOutAgainstAHumanWithThreeCards) {
  // 16 / (3^2 + 1) > x whatever x is.
  PositionTable t({.hand = "9S 9H JK 5D KS KH KC", .melds = kQueenCanasta, .humanFiller = 3});
  t.random.reals = {0.99};
  Advanced advanced(t.g());
  advanced.BeginTurn();
  advanced.PlayMeldPhase();
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "5D");
}

// Against ten human cards the threshold falls to 16 / 101 ≈ 0.158, below 0.99. All seven cards
// stay in hand, and this holding back does not set EndgameHold.
TEST(AdvancedMeldPhase, HoldsBackAgainstAHumanWithManyCards) {
  PositionTable t({.hand = "9S 9H JK 5D KS KH KC", .melds = kQueenCanasta, .humanFiller = 10});
  t.random.reals = {0.99};
  Advanced advanced(t.g());
  advanced.BeginTurn();
  advanced.PlayMeldPhase();
  EXPECT_EQ(t.s().opponentHand.count, 7);
  EXPECT_FALSE(t.s().memory.EndgameHold);
}

// Three seven-card canastas (21 melded cards) and a three in hand set EndgameHold, unlike the
// hold-back case above.
TEST(AdvancedMeldPhase, ManyMeldedCardsWithAThreeInHandHoldTheEndgame) {
  PositionTable t({.hand = "3S 5D 6D 8D",
                   .melds = "QS QH QD QS/1 QH/1 QD/1 QC KS KH KD KS/1 KH/1 KD/1 KC AS AH AD "
                            "AS/1 AH/1 AD/1 AC",
                   .humanFiller = 10});
  t.random.reals = {0.99};
  Advanced advanced(t.g());
  advanced.BeginTurn();
  advanced.PlayMeldPhase();
  EXPECT_TRUE(t.s().memory.EndgameHold);
}

// discards is the short name of the hand card ChooseDiscard is expected to pick.
struct DiscardCase {
  const char* what;
  Position position;
  const char* discards;
};

void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.what; }

class AdvancedDiscardTest : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(AdvancedDiscardTest, Chooses) {
  PositionTable t(GetParam().position);
  Advanced advanced(t.g());
  const DiscardChoice choice = advanced.ChooseDiscard();
  // A negative handIndex means no hand card was chosen. The ASSERT stops the test before that
  // index reaches cards[].
  ASSERT_GE(choice.handIndex, 0);
  EXPECT_EQ(CardShortName(t.s().opponentHand.cards[choice.handIndex].code), GetParam().discards);
}

// Six plain clubs keep the pile large, so these cases use the big-pile choice. The SmallPile suite
// below uses one card, and there the choice draws random reals.
constexpr const char* kBigPile = "4C 5C 6C 7C 8C 10C";

INSTANTIATE_TEST_SUITE_P(
    BigPile, AdvancedDiscardTest,
    ::testing::Values(
        DiscardCase{"a single card", {.hand = "JK"}, "JK"},
        DiscardCase{"many wild cards before the canastas: a deuce", {.hand = "JK 2C 2D 5D 6D", .pile = kBigPile}, "2C"},
        DiscardCase{"a three first", {.hand = "3S 9S 9H KS", .pile = kBigPile}, "3S"},
        DiscardCase{"an odd group the human cannot use", {.hand = "9S 9H KS", .pile = kBigPile}, "KS"},
        DiscardCase{"the fewest of the ranks the human melds least",
                    {.hand = "9S 9H KS", .humanMelds = "KH KD KC", .pile = kBigPile},
                    "9S"},
        DiscardCase{
            "a wild card rather than feed a human meld",
            {.hand = "9S 9H JK", .melds = "QS QH QD", .humanFiller = 5, .humanMelds = "9C 9D 9C/1", .pile = kBigPile},
            "JK"}));

// reals is the whole queue of random reals. Some small-pile choices draw twice, so two values are
// given.
struct SmallPileCase {
  const char* what;
  Position position;
  std::vector<double> reals;
  const char* discards;
};

void PrintTo(const SmallPileCase& c, std::ostream* os) { *os << c.what; }

class AdvancedSmallPileDiscardTest : public ::testing::TestWithParam<SmallPileCase> {};

TEST_P(AdvancedSmallPileDiscardTest, Chooses) {
  PositionTable t(GetParam().position);
  // The vector is copied into the fake source's queue by iterator range.
  t.random.reals = {GetParam().reals.begin(), GetParam().reals.end()};
  Advanced advanced(t.g());
  const DiscardChoice choice = advanced.ChooseDiscard();
  ASSERT_GE(choice.handIndex, 0);
  EXPECT_EQ(CardShortName(t.s().opponentHand.cards[choice.handIndex].code), GetParam().discards);
}

// With "4S KS", x = 0.5 picks the lower card 4S and x = 0.8 picks KS, so 0.8 itself already falls
// on the downward side.
INSTANTIATE_TEST_SUITE_P(
    SmallPile, AdvancedSmallPileDiscardTest,
    ::testing::Values(SmallPileCase{"upwards below 0.8", {.hand = "4S KS", .pile = "5C"}, {0.5}, "4S"},
                      SmallPileCase{"downwards from 0.8", {.hand = "4S KS", .pile = "5C"}, {0.8}, "KS"},
                      SmallPileCase{"never a rank whose human meld holds six cards",
                                    {.hand = "KD/1 5D 5H", .humanMelds = "KS KH KD KC KS/1 KH/1", .pile = "5C"},
                                    {0.5, 0.5},
                                    "5D"},
                      SmallPileCase{
                          "a three instead of a pair", {.hand = "3S 9S 9H", .pile = "5C"}, {0.5, 0.5}, "3S"}));

}  // namespace
}  // namespace meldora::testing
