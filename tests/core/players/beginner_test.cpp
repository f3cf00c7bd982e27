// The Beginner: its pile decision, meld phase and discard choice on small positions.
#include "core/players/beginner.h"

#include "position.h"

namespace meldora::testing {
namespace {

RuleSettings TopCardDoesNotCount() {
  RuleSettings rules;
  rules.topCardCounts = false;
  rules.initiallyFrozen = false;
  rules.naturalPairRequired = false;
  return rules;
}

constexpr const char* kQueenCanasta = "QS QH QD QS/1 QH/1 QD/1 QC";

struct PileCase {
  const char* what;
  Position position;
  bool takes;
};

void PrintTo(const PileCase& c, std::ostream* os) { *os << c.what; }

class BeginnerPileTest : public ::testing::TestWithParam<PileCase> {};

TEST_P(BeginnerPileTest, Decides) {
  PositionTable t(GetParam().position);
  Beginner beginner(t.g());
  beginner.BeginTurn();
  EXPECT_EQ(beginner.DecidePile(), GetParam().takes);
  EXPECT_EQ(t.random.realsDrawn + static_cast<int>(t.random.belowRanges.size()), 0) << "no random numbers";
}

INSTANTIATE_TEST_SUITE_P(
    Positions, BeginnerPileTest,
    ::testing::Values(
        // Nines: 2 in hand, the top card and 2 more in the pile make 5; two jokers make a canasta,
        // and a joker laid on the nines brings their 30 points to the minimum.
        PileCase{
            "a canasta in reach and the initial meld", {.hand = "9S 9H JK JK 5D 6D 7D", .pile = "9D/1 9H/1 9C"}, true},
        PileCase{
            "a canasta in reach but no initial meld", {.hand = "9S 9H 5D 6D 7D 8D 10D", .pile = "9D/1 9H/1 9C"}, false},
        // One nine in hand: the wild cards needed for the minimum count against the canasta.
        PileCase{"wild cards to spare for the canasta",
                 {.hand = "9S JK 2C 2D 5D 6D 7D",
                  .pile = "9D/1 9H/1 9S/1 9C",
                  .rules =
                      [] {
                        RuleSettings r = TopCardDoesNotCount();
                        r.topCardCounts = true;
                        return r;
                      }()},
                 true},
        PileCase{"the top card raises the minimum and takes a wild card more",
                 {.hand = "9S JK 2C 2D 5D 6D 7D", .pile = "9D/1 9H/1 9S/1 9C", .rules = TopCardDoesNotCount()},
                 false},
        // Three fours take three deuces at most: 75 points, short of the 90 a total of 1500
        // needs, though the decision counts all four deuces.
        PileCase{"wild cards its melds have no room for",
                 {.hand = "4S 4H 2C 2D 2S 2H 9S", .pile = "4D 4D/1 4C", .total = 1500},
                 false},
        PileCase{"with its canastas: three of the rank with the top card",
                 {.hand = "9S 9H 5D", .melds = kQueenCanasta, .pile = "4C 9C"},
                 true},
        PileCase{"with its canastas: a meld of the rank and a pile of three",
                 {.hand = "5D 6D", .melds = "QS QH QD QS/1 QH/1 QD/1 QC 9S 9H 9D", .pile = "4C 4D 9C"},
                 true},
        PileCase{"with its canastas: a meld of the rank and a pile of two",
                 {.hand = "5D 6D", .melds = "QS QH QD QS/1 QH/1 QD/1 QC 9S 9H 9D", .pile = "4C 9C"},
                 false}));

TEST(BeginnerTake, TheWildCardsItCountedAreLaidForTheMinimum) {
  // The take lays the nines (30 points) and then a joker (80), as the human
  // would before the rest of the pile comes.
  PositionTable t({.hand = "9S 9H JK JK 5D 6D 7D", .pile = "9D/1 9H/1 9C"});
  Beginner beginner(t.g());
  beginner.BeginTurn();
  ASSERT_TRUE(beginner.DecidePile());
  beginner.TakePile();
  EXPECT_EQ(t.MeldColumn("9"), "9S 9H 9C JK");
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "JK 5D 6D 7D");
}

TEST(BeginnerMeldPhase, InitialMeldStopsAtTheMinimum) {
  // A pair of nines with the joker reaches 70: the kings stay in hand.
  PositionTable t({.hand = "KS KH KD 9S 9H JK 5D 6D"});
  Beginner beginner(t.g());
  beginner.BeginTurn();
  beginner.PlayMeldPhase();
  EXPECT_EQ(t.MeldColumn("9"), "9S 9H JK");
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "KS KH KD 5D 6D");
}

TEST(BeginnerMeldPhase, NoInitialMeldThatWouldEmptyTheHand) {
  PositionTable t({.hand = "KS KH KD AS AH AD"});
  Beginner beginner(t.g());
  beginner.BeginTurn();
  beginner.PlayMeldPhase();
  EXPECT_EQ(t.s().opponentMelds.count, 0);
}

TEST(BeginnerMeldPhase, WithItsCanastasItLaysOutWhatItCan) {
  PositionTable t({.hand = "3H KS KH KC 9S 9H JK 5D", .melds = kQueenCanasta});
  Beginner beginner(t.g());
  beginner.BeginTurn();
  beginner.PlayMeldPhase();
  EXPECT_EQ(t.MeldColumn("3"), "3H");
  EXPECT_EQ(t.MeldColumn("K"), "KS KH KC");
  EXPECT_EQ(t.MeldColumn("9"), "9S 9H JK");
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "5D");
}

struct DiscardCase {
  const char* what;
  Position position;
  const char* discards;
};

void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.what; }

class BeginnerDiscardTest : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(BeginnerDiscardTest, Chooses) {
  PositionTable t(GetParam().position);
  Beginner beginner(t.g());
  const DiscardChoice choice = beginner.ChooseDiscard();
  ASSERT_GE(choice.handIndex, 0);
  EXPECT_EQ(CardShortName(t.s().opponentHand.cards[choice.handIndex].code), GetParam().discards);
}

constexpr const char* kFiveKings = "KS KH KD KC KS/1";
constexpr const char* kSixKings = "KS KH KD KC KS/1 KH/1";

INSTANTIATE_TEST_SUITE_P(
    Positions, BeginnerDiscardTest,
    ::testing::Values(
        DiscardCase{"only wild cards and threes: a three", {.hand = "JK 2C 3S"}, "3S"},
        DiscardCase{"only wild cards: a deuce", {.hand = "JK 2C 2D"}, "2C"},
        DiscardCase{"only jokers", {.hand = "JK JK"}, "JK"},
        DiscardCase{"a single card before a pair", {.hand = "9S 9H KS"}, "KS"},
        DiscardCase{"a single card the human melds little", {.hand = "9S 9H KS 5D", .humanMelds = "KH KD KC"}, "5D"},
        DiscardCase{"the human's canasta after every smaller human meld",
                    {.hand = "KD/1 9S", .humanMelds = "KS KH KD KC KS/1 KH/1 KC/1 9H 9D 9C 9H/1 9D/1"},
                    "9S"},
        DiscardCase{"one card besides a single three: the three", {.hand = "3S KS"}, "3S"},
        DiscardCase{"a pair chosen: a three instead", {.hand = "3S 9S 9H"}, "3S"},
        DiscardCase{"a single card chosen with more cards beside", {.hand = "3S KS 9S 9H"}, "KS"},
        DiscardCase{"the human nears a canasta of a rank held: a three",
                    {.hand = "KH/1 9S JK 3S", .melds = "QS QH QD", .humanMelds = kFiveKings},
                    "3S"},
        DiscardCase{"the human nears a canasta: a deuce without a three",
                    {.hand = "KH/1 9S JK 2C", .melds = "QS QH QD", .humanMelds = kFiveKings},
                    "2C"},
        DiscardCase{"the human nears a canasta, the pile frozen: the usual choice",
                    {.hand = "KH/1 9S JK 2C", .melds = "QS QH QD", .humanMelds = kFiveKings, .frozen = true},
                    "9S"},
        DiscardCase{"nothing found and no three: the first card",
                    {.hand = "KD/1 QS", .humanMelds = "KS KH KD KC KS/1 KH/1 QH QD QC QS/1 QH/1 QD/1"},
                    "KD"}));

TEST(BeginnerDiscard, SixCardHumanMeldsAreNeverFed) {
  // Without a wild card to throw instead, a rank whose human meld holds six cards is never chosen.
  PositionTable t({.hand = "KD/1 5D 5H 5C", .humanMelds = kSixKings});
  Beginner beginner(t.g());
  EXPECT_EQ(CardShortName(t.s().opponentHand.cards[beginner.ChooseDiscard().handIndex].code), "5D");
}

}  // namespace
}  // namespace meldora::testing
