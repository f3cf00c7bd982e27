// The Expert: its start of turn, its counts, its pile decision, how it lays a
// taken pile, its meld phase and its discard choice on small positions.
#include "core/players/expert.h"

#include "position.h"

namespace meldora::testing {
namespace {

constexpr const char* kQueenCanasta = "QS QH QD QS/1 QH/1 QD/1 QC";
// Twenty plain cards for a big discard pile.
constexpr const char* kTwentyCards = "4C 5C 6C 7C 8C 10C JC 4H 5H 6H 7H 8H 10H JH 4C/1 5C/1 6C/1 7C/1 8C/1 10C/1";

std::string Discarded(PositionTable& t, const DiscardChoice& choice) {
  if (choice.meldIndex >= 0) return "meld " + CardShortName(t.s().opponentMelds.cards[choice.meldIndex].code);
  if (choice.handIndex < 0 || choice.handIndex >= t.s().opponentHand.count) return "nothing";
  return CardShortName(t.s().opponentHand.cards[choice.handIndex].code);
}

// ---- Start of turn -----------------------------------------------------------

struct AggressionCase {
  int aggression;
  int stock;
  int drawn;
  bool aggressive;
};

TEST(ExpertStartOfTurn, AggressiveTurnComesWithTheAggressionAndALowStock) {
  const AggressionCase cases[] = {
      {0, 80, 9, true},    {0, 80, 10, false},   {0, 10, 9, true},  // 0: always once 10 cards or fewer are left
      {100, 80, 69, true}, {100, 80, 70, false}, {50, 80, 39, true}, {50, 80, 40, false},
  };
  for (const AggressionCase& c : cases) {
    PositionTable t({.hand = "5D 6D", .pile = "4C", .stock = c.stock, .level = kExpert});
    t.s().options.aggression = c.aggression;
    t.random.belows = {c.drawn};
    Expert expert(t.g());
    expert.BeginTurn();
    EXPECT_EQ(t.s().memory.AggressiveTurn, c.aggressive) << c.aggression << " drawn " << c.drawn;
    ASSERT_EQ(t.random.belowRanges.size(), 1u);
    EXPECT_EQ(t.random.belowRanges[0], c.stock) << "a number below the stock count";
  }
}

TEST(ExpertStartOfTurn, HoldBackWhileTheHumanHoldsManyCardsLateInTheHand) {
  // 50 in the stock and 5 in the pile: the human needs (77 - 55) / 2 + 21 = 32 cards.
  struct Case {
    int humanFiller;
    const char* melds;
    bool holdBack;
  };
  for (const Case& c : {Case{29, "", true}, Case{28, "", false}, Case{29, "QS QH QD", false}}) {
    PositionTable t({.hand = "5D 6D",
                     .melds = c.melds,
                     .humanFiller = c.humanFiller,
                     .humanMelds = "KS KH KD",
                     .pile = "4C 5C 6C 7C 8C",
                     .stock = 50});
    Expert expert(t.g());
    expert.BeginTurn();
    EXPECT_EQ(t.s().memory.HoldBack, c.holdBack) << c.humanFiller << " " << c.melds;
  }
}

TEST(ExpertStartOfTurn, AOneCardPileKeepsTheEndgameHoldOnlyWithTwoThrees) {
  for (const auto& [hand, kept] : {std::pair{"3S 3C 5D", true}, std::pair{"3S 5D 6D", false}}) {
    PositionTable t({.hand = hand, .pile = "4C"});
    t.s().memory.EndgameHold = true;
    t.s().memory.PlannedDiscardRank = kRankKing;
    Expert expert(t.g());
    expert.BeginTurn();
    EXPECT_EQ(t.s().memory.EndgameHold, kept) << hand;
    EXPECT_EQ(t.s().memory.PlannedDiscardRank, 0);
  }
}

// ---- Counts -----------------------------------------------------------------

TEST(ExpertCounts, Leftover) {
  struct Case {
    const char* hand;
    const char* melds;
    int cards;
    bool near;
  };
  const Case cases[] = {
      {"9S 9H JK 5D", "", 1, true},     // the pair takes the joker, the five is discarded
      {"9S 9H 5D 6D", "", 4, false},    // a pair without its wild card counts double
      {"KS KH KD 5D", "", 1, true},     // a group is laid
      {"KS 5D", "KH KD", 1, true},      // with its meld
      {"3S 3C 3S/1 5D", "", 1, true},   // three black threes go out too
      {"9S 9H JK JK 5D", "", 1, true},  // a spare wild card is laid too
  };
  for (const Case& c : cases) {
    PositionTable t({.hand = c.hand, .melds = c.melds});
    const Expert::LeftoverCount leftover = Expert::Leftover(ReadTallies(t.s()));
    EXPECT_EQ(leftover.cards, c.cards) << c.hand;
    EXPECT_EQ(leftover.nearGoingOut, c.near) << c.hand;
  }
}

TEST(ExpertCounts, InitialMeldPlans) {
  struct Case {
    const char* hand;
    int total;
    const char* pile;
    bool ok;
    int plan;
    int wilds;
  };
  const Case cases[] = {
      // Kings and a joker, or a pair of nines with it: both one wild card, naturals first.
      {"KS KH KD 9S 9H JK 5D 6D", 0, kTwentyCards, true, 1, 1},
      // With one canasta to go out, a wild card is too many for a small pile.
      {"KS KH KD 9S 9H JK 5D 6D", 0, "4C", false, 1, 1},
      // 90 points: the kings with both deuces reach only 70; a pair of nines and a deuce first do.
      {"KS KH KD 9S 9H 2C 2D", 1500, kTwentyCards, true, 2, 2},
      {"KS KH 5D 6D", 0, kTwentyCards, false, 0, 0},
      {"KS KH KD QS QH QD", 0, "4C", true, 1, 0},
  };
  for (const Case& c : cases) {
    PositionTable t({.hand = c.hand, .pile = c.pile, .total = c.total, .level = kExpert});
    Expert expert(t.g());
    expert.BeginTurn();
    const Expert::InitialMeldTrial trial = expert.CanMakeInitialMeld(ReadTallies(t.s()), 0, false, false);
    EXPECT_EQ(trial.ok, c.ok) << c.hand;
    EXPECT_EQ(trial.plan, c.plan) << c.hand;
    EXPECT_EQ(trial.wilds, c.wilds) << c.hand;
    EXPECT_EQ(t.s().memory.InitialMeldPlan, c.plan);
  }
}

TEST(ExpertCounts, CanSpareKeepsTheInitialMeld) {
  PositionTable t({.hand = "KS KH KD KC QS QH QD 5D", .pile = "4C"});
  Expert expert(t.g());
  expert.BeginTurn();
  t.s().memory.InitialMeldPlan = 2;
  const Tallies tallies = ReadTallies(t.s());
  EXPECT_TRUE(expert.CanSpare(tallies, 4));
  EXPECT_TRUE(expert.CanSpare(tallies, kRankKing)) << "three kings and three queens make 60";
  EXPECT_FALSE(expert.CanSpare(tallies, 11)) << "four kings and a pair of queens make 40";
  EXPECT_FALSE(expert.CanSpare(tallies, 8)) << "no nine to spare";
  EXPECT_EQ(t.s().memory.InitialMeldPlan, 2) << "a trial leaves the plan alone";
}

TEST(ExpertCounts, PileWantedNeverAgainstAHumanWithManyCards) {
  // The human's jokers, deuces and threes in hand count twice: 20 + 3 + 3 = 26.
  for (const auto& [filler, wanted] : {std::pair{20, false}, std::pair{19, true}}) {
    PositionTable t({.hand = "5D 6D 7D",
                     .melds = "QS QH QD",
                     .humanHand = "JK 2C 3S",
                     .humanFiller = filler,
                     .pile = kTwentyCards});
    Expert expert(t.g());
    expert.BeginTurn();
    EXPECT_EQ(expert.PileWanted(ReadTallies(t.s())), wanted) << filler;
  }
}

TEST(ExpertCounts, ScoreTest) {
  struct Case {
    int humanTotal;
    int ownTotal;
    bool holds;
  };
  // The human: 4900 + a canasta (300) + 100 points on the table.
  for (const Case& c : {Case{4000, 0, true}, Case{4900, 5400, true}, Case{4900, 5300, false}}) {
    PositionTable t({.humanMelds = "KS KH KD QS QH QD QS/1 QH/1 QD/1 QC", .total = c.ownTotal});
    t.s().humanTotal = c.humanTotal;
    EXPECT_EQ(Expert(t.g()).ScoreTest(), c.holds) << c.humanTotal << " " << c.ownTotal;
  }
}

// ---- Pile decision ------------------------------------------------------------

struct PileCase {
  const char* what;
  Position position;
  int drawn;  // for AggressiveTurn
  double x;   // the random real, where drawn
  bool takes;
};

void PrintTo(const PileCase& c, std::ostream* os) { *os << c.what; }

class ExpertPileTest : public ::testing::TestWithParam<PileCase> {};

TEST_P(ExpertPileTest, Decides) {
  PositionTable t(GetParam().position);
  t.random.belows = {GetParam().drawn};
  t.random.reals = {GetParam().x};
  Expert expert(t.g());
  expert.BeginTurn();
  EXPECT_EQ(expert.DecidePile(), GetParam().takes);
}

// A meld of nines and a nine on a pile of four; the human holds too many cards for PileWanted.
Position NinesAt(int stock, int humanFiller = 26) {
  return {.hand = "5D 6D 7D",
          .melds = "QS QH QD 9S 9H 9D",
          .humanFiller = humanFiller,
          .pile = "4C 5C 6C 9C",
          .stock = stock};
}

Position NoCanastaInReach(const char* pile) {
  RuleSettings rules;
  rules.canastaRequired = true;
  return {.hand = "9S 9H 5D 6D", .melds = "QS QH QD", .humanFiller = 26, .pile = pile, .rules = rules};
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ExpertPileTest,
    ::testing::Values(
        // With one canasta to go out, not while the stock holds 68 cards or more...
        PileCase{"onto a meld at 67 cards", NinesAt(67), 66, 0.5, true},
        PileCase{"onto a meld at 68 cards", NinesAt(68), 67, 0.5, false},
        // ... except when the pile is wanted.
        PileCase{"a wanted pile at 68 cards", NinesAt(68, 10), 67, 0.5, true},
        // Canastas required and none in reach: a pile above five cards, at random.
        PileCase{"five cards never at random", NoCanastaInReach("4C 5C 6C 7C 9C"), 39, 0.99, false},
        PileCase{"six cards when x is above 25 / 36", NoCanastaInReach("4C 5C 6C 7C 8C 9C"), 39, 0.9, true},
        PileCase{"six cards, x below 25 / 36", NoCanastaInReach("4C 5C 6C 7C 8C 9C"), 39, 0.5, false},
        // A new meld needs four of the rank with the top card, late enough in the hand.
        PileCase{"three in hand late in the hand",
                 {.hand = "9S 9H 9D 5D 6D", .melds = "QS QH QD", .humanFiller = 26, .pile = "4C 9C", .stock = 61},
                 99,
                 0.5,
                 true},
        PileCase{"three in hand too early",
                 {.hand = "9S 9H 9D 5D 6D", .melds = "QS QH QD", .humanFiller = 26, .pile = "4C 9C", .stock = 62},
                 99,
                 0.5,
                 false},
        PileCase{"two in hand",
                 {.hand = "9S 9H 5D 6D", .melds = "QS QH QD", .humanFiller = 26, .pile = "4C 9C", .stock = 40},
                 99,
                 0.5,
                 false}));

// ---- Taking the pile ------------------------------------------------------------

TEST(ExpertTakePile, TheTopCardAloneJoinsAnOpenMeld) {
  for (const auto& [frozen, nines] : {std::pair{false, "9S 9H 9D 9C"}, std::pair{true, "9S 9H 9D 9C 9C"}}) {
    PositionTable t({.hand = "9C 5D", .melds = "QS QH QD 9S 9H 9D", .pile = "4C 9C/1", .frozen = frozen});
    Expert expert(t.g());
    expert.BeginTurn();
    expert.TakePile();
    EXPECT_EQ(t.MeldColumn("9"), nines) << frozen;
  }
}

TEST(ExpertTakePile, CompletesTheInitialMeldWithTheGroupsInHand) {
  PositionTable t({.hand = "9S 9H KS KH KD AS 5D 6D", .pile = "4C 9C"});
  Expert expert(t.g());
  expert.BeginTurn();
  t.s().memory.CanastaChance = true;
  expert.TakePile();
  EXPECT_EQ(ReadTallies(t.s()).meld[8], 3);
  EXPECT_EQ(ReadTallies(t.s()).meld[kRankKing], 3);
  EXPECT_GE(t.s().opponentMeldPoints, 50);
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "AS 5D 6D");
  EXPECT_FALSE(t.s().memory.CanastaChance);
}

// ---- Meld phase ---------------------------------------------------------------

TEST(ExpertMeldPhase, NaturalCanastasWorthTheMinimum) {
  for (const auto& [rank, hand, laid] :
       {std::tuple{8, "9S 9H 9D 9C 9S/1 9H/1 9D/1 KS", true}, std::tuple{4, "5S 5H 5D 5C 5S/1 5H/1 5D/1 KS", false}}) {
    PositionTable t({.hand = hand, .humanFiller = 11, .humanMelds = "KH KD KC 4S 4H"});
    t.random.belows = {99};
    Expert expert(t.g());
    expert.BeginTurn();
    expert.PlayMeldPhase();
    EXPECT_EQ(t.s().opponentMeldInfo.canastaKind[rank], laid ? kNatural : kNoCanasta) << hand;
  }
}

TEST(ExpertMeldPhase, ACanastaShortOfTheMinimumIsNoInitialMeld) {
  // Six fours and a joker make a canasta of 80 points; at a total of 1500 the
  // first meld needs 90. Late in the hand the Expert completes its canastas,
  // but not this one as its first meld; with a king more it reaches 90.
  for (const auto& [hand, laid] :
       {std::pair{"4S 4H 4D 4C 4S/1 4H/1 JK 9S QD", false}, std::pair{"4S 4H 4D 4C 4S/1 4H/1 JK 9S QD KD KS KH", true}}) {
    PositionTable t({.hand = hand, .humanMelds = "KH/1 KD/1 KC 5S 5H 5D", .stock = 5, .total = 1500});
    t.random.belows = {4};
    Expert expert(t.g());
    expert.BeginTurn();
    expert.PlayMeldPhase();
    if (laid) {
      EXPECT_GE(t.s().opponentMeldPoints, 90) << hand;
    } else {
      EXPECT_EQ(t.s().opponentMelds.count, 0) << hand;
    }
  }
}

TEST(ExpertMeldPhase, GoesOutOnAnAggressiveTurn) {
  for (const auto& [drawn, out] : {std::pair{39, true}, std::pair{40, false}}) {
    PositionTable t({.hand = "9S 9H JK 5D", .melds = kQueenCanasta, .humanMelds = "KS KH KD 4S 4H"});
    t.random.belows = {drawn};
    Expert expert(t.g());
    expert.BeginTurn();
    expert.PlayMeldPhase();
    EXPECT_EQ(PositionTable::Names(t.s().opponentHand), out ? "5D" : "9S 9H JK 5D") << drawn;
  }
}

TEST(ExpertMeldPhase, TwoThreesLateInTheHandHoldTheEndgame) {
  for (const auto& [stock, hold] : {std::pair{71, true}, std::pair{72, false}}) {
    PositionTable t({.hand = "3S 3C 5D 8D", .melds = "QS QH QD", .humanMelds = "KS KH KD 4S 4H", .stock = stock});
    t.random.belows = {99};
    Expert expert(t.g());
    expert.BeginTurn();
    expert.PlayMeldPhase();
    EXPECT_EQ(t.s().memory.EndgameHold, hold) << stock;
  }
}

// ---- Discard choice -------------------------------------------------------------

struct DiscardCase {
  const char* what;
  Position position;
  int preferred;  // the draw below 10: above 7 prefers jokers
  const char* discards;
};

void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.what; }

class ExpertDiscardTest : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(ExpertDiscardTest, Chooses) {
  PositionTable t(GetParam().position);
  t.random.belows = {99};
  Expert expert(t.g());
  expert.BeginTurn();
  t.random.belows = {GetParam().preferred};
  t.random.belowRanges.clear();
  EXPECT_EQ(Discarded(t, expert.ChooseDiscard()), GetParam().discards);
  ASSERT_FALSE(t.random.belowRanges.empty());
  EXPECT_EQ(t.random.belowRanges[0], 10) << "the preferred wild kind";
}

RuleSettings RedThreesFreezeTwoCanastas() {
  RuleSettings rules;
  rules.redThreeFreezes = true;
  rules.canastasToGoOut = 2;
  return rules;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ExpertDiscardTest,
    ::testing::Values(
        DiscardCase{"many wild cards: jokers preferred", {.hand = "JK JK 2C 2D 2H 5D"}, 8, "JK"},
        DiscardCase{"many wild cards: deuces preferred", {.hand = "JK JK 2C 2D 2H 5D"}, 7, "2C"},
        DiscardCase{"a red three from the melds",
                    {.hand = "4S 5D 6D 7D 8D 10D JD KH AS 9C", .melds = "3H 3D", .rules = RedThreesFreezeTwoCanastas()},
                    0,
                    "meld 3H"},
        DiscardCase{"the pile is wanted: a three", {.hand = "5D 3S 9S", .melds = "QS QH QD", .pile = "4C"}, 0, "3S"},
        // With a canasta the pile is not wanted here; fives and nines are single.
        DiscardCase{"the single card the human does not meld",
                    {.hand = "9S KS KH 5D", .melds = kQueenCanasta, .humanMelds = "9H 9D 9C", .pile = "4C"},
                    0,
                    "5D"},
        DiscardCase{"a rank with six cards in the pile is not safe",
                    {.hand = "9S KS KH 5D",
                     .melds = kQueenCanasta,
                     .humanMelds = "9H 9D 9C",
                     .pile = "5C 5C/1 5H 5H/1 5S 5S/1"},
                    0,
                    "9S"},
        DiscardCase{"a three with the pairs while the stock is low",
                    {.hand = "3S 9S 9H KS KH", .melds = kQueenCanasta, .pile = "4C", .stock = 69},
                    0,
                    "3S"},
        DiscardCase{"no three with the pairs early in the hand",
                    {.hand = "3S 9S 9H KS KH", .melds = kQueenCanasta, .pile = "4C", .stock = 70},
                    0,
                    "9S"},
        // The human holds one card: do not hand it a card of its melds.
        DiscardCase{"the last human card",
                    {.hand = "9S 5D", .melds = kQueenCanasta, .humanFiller = 1, .humanMelds = "9H 9D 9C 5H 5C 5S"},
                    0,
                    "9S"},
        DiscardCase{"the last human card, a pile to take",
                    {.hand = "9S 5D",
                     .melds = kQueenCanasta,
                     .humanFiller = 1,
                     .humanMelds = "9H 9D 9C 5H 5C 5S",
                     .pile = "4C"},
                    0,
                    "5D"}));

TEST(ExpertDiscard, ThePlanIsKeptAndDropped) {
  PositionTable t({.hand = "5D KS 9S", .melds = "QS QH QD"});
  t.s().memory.PlannedDiscardRank = kRankKing;
  Expert expert(t.g());
  EXPECT_EQ(Discarded(t, expert.ChooseDiscard()), "KS");
  EXPECT_EQ(t.s().memory.PlannedDiscardRank, kRankKing);

  PositionTable gone({.hand = "5D 9S", .melds = kQueenCanasta, .pile = "4C"});
  gone.s().memory.PlannedDiscardRank = kRankKing;
  Expert again(gone.g());
  EXPECT_EQ(Discarded(gone, again.ChooseDiscard()), "5D");
  EXPECT_EQ(gone.s().memory.PlannedDiscardRank, 4) << "the least useful card becomes the plan";
}

TEST(ExpertTurn, DiscardsARedThreeFromItsMeldsAndFreezesThePile) {
  PositionTable t({.hand = "4S 5D 6D 7D 8D 10D JD KH AS 9C",
                   .melds = "3H 3D",
                   .pile = "4C",
                   .next = "QC",
                   .rules = RedThreesFreezeTwoCanastas(),
                   .level = kExpert});
  t.s().pileFrozen = false;
  t.random.belows = {39, 0};
  PlayComputerTurn(t.g());
  EXPECT_EQ(CardShortName(t.s().discardPile.Top().code), "3H");
  EXPECT_TRUE(t.s().pileFrozen);
  EXPECT_EQ(t.MeldColumn("3"), "3D");
  EXPECT_EQ(t.s().opponentHand.count, 11);
}

}  // namespace
}  // namespace meldora::testing
