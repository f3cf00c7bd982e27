// The computer's turn as every level plays it: the phases in order, the rule
// check for taking the pile, and the meld-building operations the levels share.
#include "core/players/meld_building.h"
#include "core/players/selfplay.h"
#include "core/players/strategy.h"
#include "position.h"

namespace meldora::testing {
namespace {

constexpr int kLevels[] = {kBeginner, kAdvanced, kExpert};

RuleSettings Rules(void (*change)(RuleSettings&)) {
  RuleSettings rules;
  change(rules);
  return rules;
}

// ---- MayTakePile ------------------------------------------------------------

struct TakeCase {
  const char* what;
  Position position;
  bool exhausted;
  bool allowed;
};

void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.what; }

class MayTakePileTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(MayTakePileTest, Decides) {
  PositionTable t(GetParam().position);
  t.s().stockExhausted = GetParam().exhausted;
  EXPECT_EQ(MayTakePile(t.s()), GetParam().allowed) << GetParam().what;
}

const RuleSettings kNoNaturalPair = Rules([](RuleSettings& r) { r.naturalPairRequired = false; });
const RuleSettings kClosedCanastas = Rules([](RuleSettings& r) { r.addTopCardToCanasta = false; });
const RuleSettings kPairForExisting = Rules([](RuleSettings& r) { r.naturalPairForExisting = true; });

INSTANTIATE_TEST_SUITE_P(
    Rules, MayTakePileTest,
    ::testing::Values(
        TakeCase{"a black three on top, three in hand", {.hand = "3C 3S 5D", .pile = "6H 3S/1"}, false, false},
        TakeCase{"a deuce on top, two in hand", {.hand = "2D 2H 5D", .pile = "6H 2C"}, false, false},
        TakeCase{"a joker on top, two in hand", {.hand = "JK JK 5D", .pile = "6H JK"}, false, false},
        TakeCase{"a pair of the top card", {.hand = "9S 9H 5D", .pile = "6H 9C"}, false, true},
        TakeCase{
            "a one-card pile with one card in hand", {.hand = "9S", .melds = "9H 9D 9C", .pile = "9C/1"}, false, false},
        TakeCase{
            "two cards in the pile, one in hand", {.hand = "9S", .melds = "9H 9D 9C", .pile = "6H 9C/1"}, false, true},
        TakeCase{"a frozen pile needs the natural pair",
                 {.hand = "9S JK 5D", .pile = "6H 9C", .frozen = true, .rules = kNoNaturalPair},
                 false,
                 false},
        TakeCase{"one natural and a wild card",
                 {.hand = "9S JK 5D", .melds = "QS QH QD", .pile = "6H 9C", .rules = kNoNaturalPair},
                 false,
                 true},
        TakeCase{"one natural and a wild card before the first meld (frozen for the computer)",
                 {.hand = "9S JK 5D", .pile = "6H 9C", .rules = kNoNaturalPair},
                 false,
                 false},
        TakeCase{"one natural and a wild card under the natural pair rule",
                 {.hand = "9S JK 5D", .pile = "6H 9C"},
                 false,
                 false},
        TakeCase{
            "a pair onto a closed canasta",
            {.hand = "7S 7C", .melds = "7S/1 7C/1 7D 7D/1 7H JK@7 JK@7", .pile = "5D 7H/1", .rules = kClosedCanastas},
            false,
            false},
        TakeCase{"a pair onto an open canasta",
                 {.hand = "7S 7C", .melds = "7S/1 7C/1 7D 7D/1 7H JK@7 JK@7", .pile = "5D 7H/1"},
                 false,
                 true},
        TakeCase{"a new meld from three cards in all", {.hand = "9S 9H", .pile = "9C"}, false, false},
        TakeCase{"a new meld from four cards in all", {.hand = "9S 9H", .pile = "5D 9C"}, false, true},
        TakeCase{"the existing meld needs a pair",
                 {.hand = "5D 6D", .melds = "9H 9D 9S", .pile = "KC 9C", .rules = kPairForExisting},
                 false,
                 false},
        TakeCase{"forced at the exhausted stock",
                 {.hand = "5D 6D", .melds = "9H 9D 9S", .pile = "KC 9C", .stock = 0, .rules = kPairForExisting},
                 true,
                 true}));

// ---- The turn sequence -------------------------------------------------------

class TurnTest : public ::testing::TestWithParam<int> {
 protected:
  static Position At(Position p) {
    p.level = GetParam();
    return p;
  }
};

INSTANTIATE_TEST_SUITE_P(EveryLevel, TurnTest, ::testing::ValuesIn(kLevels),
                         [](const auto& level) { return LevelName(level.param); });

TEST_P(TurnTest, ExhaustedStockWithNothingForcedEndsTheHand) {
  // A frozen pile is never forced; a red three in hand shows that no meld phase ran.
  PositionTable t(At({.hand = "3H 5D 6D KS", .melds = "QS QH QD", .pile = "4C 9C", .stock = 0, .frozen = true}));
  PlayComputerTurn(t.g());
  const GameState& s = t.s();
  EXPECT_TRUE(s.handEndedByButton);
  EXPECT_EQ(s.turnPhase, kPhaseHandOver);
  EXPECT_EQ(s.wentOut, WentOut::Nobody);
  ASSERT_EQ(t.host.scorings.size(), 1u);
  EXPECT_EQ(PositionTable::Names(s.opponentHand), "3H 5D 6D KS") << "no meld or discard phase";
  EXPECT_EQ(PositionTable::Names(s.discardPile), "4C 9C");
}

TEST_P(TurnTest, ForcedTopCardJoinsItsMeldAndTheRestOfThePileStays) {
  PositionTable t(
      At({.hand = "9S 5H 6D 8C", .melds = "9H 9D 9C", .pile = "KC 9C/1", .stock = 0, .rules = kPairForExisting}));
  const int cards = t.CardsInPlay();
  PlayComputerTurn(t.g());
  const GameState& s = t.s();
  EXPECT_FALSE(s.handEndedByButton);
  // The Expert lays the top card alone; the others lay it with the nine of the
  // hand, each in the order of its LayRank.
  const char* const nines[] = {"9H 9D 9C 9S 9C", "9H 9D 9C 9C 9S", "9H 9D 9C 9C"};
  EXPECT_EQ(t.MeldColumn("9"), nines[GetParam()]);
  ASSERT_GE(s.discardPile.count, 1);
  EXPECT_EQ(CardShortName(s.discardPile.cards[0].code), "KC") << "the rest of the pile stays";
  EXPECT_EQ(s.discardPile.count, 2) << "one card discarded onto it";
  EXPECT_EQ(t.CardsInPlay(), cards);
}

TEST(Turn, APileOpenOnlyToTheForcedTakeGivesTheTopCardAlone) {
  // With its canasta, the Beginner would take a pile of three onto its meld of
  // nines; with a natural pair needed for an existing meld, only the forced
  // take is open, which gives the top card alone.
  PositionTable t({.hand = "5H 6D 8C",
                   .melds = "QS QH QD QS/1 QH/1 QD/1 QC 9H 9D 9C",
                   .pile = "KC 5C 9C/1",
                   .stock = 0,
                   .rules = kPairForExisting});
  PlayComputerTurn(t.g());
  EXPECT_EQ(t.MeldColumn("9"), "9H 9D 9C 9C");
  ASSERT_EQ(t.s().discardPile.count, 3) << "the rest stays and one card is discarded onto it";
  EXPECT_EQ(CardShortName(t.s().discardPile.cards[1].code), "5C");
}

TEST(Turn, TheLastCardOfTheHandStaysWithoutTheCanastas) {
  // The Advanced takes a one-card pile onto its sixes with the two sixes of
  // its hand: it lays all but one and passes with that card.
  PositionTable t({.hand = "6H 6C", .melds = "6D 6C/1 2S@6 KS KH KC", .pile = "6D/1", .level = kAdvanced});
  PlayComputerTurn(t.g());
  EXPECT_EQ(t.s().opponentHand.count, 1);
  EXPECT_TRUE(t.host.Said("The computer passes the discard."));
}

TEST(LayCardsOfRank, TheLastCardIsLaidOnlyWhenItGoesOut) {
  struct Case {
    const char* hand;
    const char* melds;
    int left;
  };
  const Case cases[] = {
      {"6H 6C", "6D 6S 6H/1", 1},                          // no canasta: one card stays
      {"6H 6C", "6D 6S 6H/1 QS QH QD QS/1 QH/1 QD/1 QC", 0},  // with it: both go
      {"6H", "6D 6S 6H/1 6C/1 6S/1 JK@6", 0},               // the card completes the canasta
  };
  for (const Case& c : cases) {
    PositionTable t({.hand = c.hand, .melds = c.melds});
    LayCardsOfRank(t.g(), ScanOrder::FromFirst, 5);
    EXPECT_EQ(t.s().opponentHand.count, c.left) << c.hand << " onto " << c.melds;
  }
}

TEST_P(TurnTest, RedThreesOnlyInTheStockAreDrawnUntilItIsEmpty) {
  PositionTable t(
      At({.hand = "5D 6D 8C KS", .melds = "QS QH QD", .pile = "4C", .next = "3H 3D", .stock = 2, .frozen = true}));
  PlayComputerTurn(t.g());
  const GameState& s = t.s();
  EXPECT_TRUE(s.stock.Empty());
  EXPECT_TRUE(s.stockExhausted);
  // Laid in the meld phase, the Expert from the last card of the hand.
  EXPECT_EQ(t.MeldColumn("3"), GetParam() == kExpert ? "3D 3H" : "3H 3D");
  EXPECT_EQ(s.opponentHand.count, 3) << "no further draw; one card discarded";
}

TEST_P(TurnTest, OneCardLeftWithoutTheCanastasPassesTheDiscard) {
  PositionTable t(At({.melds = "QS QH QD", .pile = "4C", .next = "5D", .frozen = true}));
  PlayComputerTurn(t.g());
  EXPECT_TRUE(t.host.Said("The computer passes the discard."));
  EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "5D");
  EXPECT_EQ(PositionTable::Names(t.s().discardPile), "4C");
  EXPECT_FALSE(t.s().opponentsTurn) << "the human is to draw";
  EXPECT_EQ(t.s().turnPhase, kPhaseDraw);
}

TEST_P(TurnTest, OneCardLeftWithTheCanastasGoesOut) {
  PositionTable t(At({.melds = "QS QH QD QS/1 QH/1 QD/1 QC", .pile = "4C", .next = "5D", .frozen = true}));
  PlayComputerTurn(t.g());
  EXPECT_FALSE(t.host.Said("The computer passes the discard."));
  EXPECT_TRUE(t.s().opponentHand.Empty());
  EXPECT_EQ(t.s().wentOut, WentOut::Opponent);
  ASSERT_EQ(t.host.scorings.size(), 1u);
  EXPECT_EQ(t.host.scorings[0].opponent[HandScore::kFinishBonus], 100);
}

struct FreezeCase {
  const char* hand;
  const char* drawn;
  const char* discarded;
  bool frozen;
};

void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.hand << " + " << c.drawn; }

class DiscardFreezeTest : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(DiscardFreezeTest, WildCardsFreezeThePileBlackThreesDoNot) {
  // A Beginner holding only wild cards and threes discards a three, else a deuce, else a joker.
  const FreezeCase& c = GetParam();
  PositionTable t({.hand = c.hand, .pile = "4C", .next = c.drawn, .rules = Rules([](RuleSettings& r) {
                                                                    r.initiallyFrozen = false;
                                                                  })});
  PlayComputerTurn(t.g());
  ASSERT_FALSE(t.s().discardPile.Empty());
  EXPECT_EQ(CardShortName(t.s().discardPile.Top().code), c.discarded);
  EXPECT_EQ(t.s().pileFrozen, c.frozen);
}

INSTANTIATE_TEST_SUITE_P(Beginner, DiscardFreezeTest,
                         ::testing::Values(FreezeCase{"JK JK", "JK", "JK", true}, FreezeCase{"JK 2D", "2H", "2D", true},
                                           FreezeCase{"JK JK", "3S", "3S", false},
                                           FreezeCase{"2D 3C", "3S", "3C", false}));

TEST(Turn, TheTurnHandsBackToTheHuman) {
  PositionTable t({.hand = "5D 6D 8C KS", .melds = "QS QH QD", .pile = "4C", .next = "7H", .frozen = true});
  t.s().opponentsTurn = true;
  PlayComputerTurn(t.g());
  const GameState& s = t.s();
  EXPECT_FALSE(s.opponentsTurn);
  EXPECT_EQ(s.turnPhase, kPhaseDraw);
  EXPECT_EQ(s.opponentPhase, kPhaseOpponent);
  EXPECT_EQ(s.opponentPointsBeforeTurn, s.opponentMeldPoints);
}

TEST(Turn, NoLevelPlaysNoTurn) {
  PositionTable t({.hand = "5D 6D 8C KS", .pile = "4C", .level = kScriptedLevel});
  PlayComputerTurn(t.g());
  EXPECT_EQ(t.s().opponentHand.count, 4);
  EXPECT_EQ(t.s().stock.count, 40);
}

// ---- Meld building -------------------------------------------------------------

struct PolicyCase {
  const char* name;
  const MeldPolicy* policy;
};

const PolicyCase kPolicies[] = {
    {"Expert", &kExpertMelds}, {"Advanced", &kAdvancedMelds}, {"Beginner", &kBeginnerMelds}};

TEST(LayRank, AddsAWildCardToANewPairAndNotToALargerMeld) {
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "9S JK 9H 5D KS KH KC"});
    LayRank(t.g(), *p.policy, 8);
    LayRank(t.g(), *p.policy, 12);
    EXPECT_EQ(t.MeldColumn("9").size(), std::string("9S 9H JK").size()) << p.name;
    EXPECT_EQ(t.MeldColumn("K").size(), std::string("KS KH KC").size()) << p.name;
    EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "5D") << p.name;
  }
}

TEST(LayRank, TheExpertLaysTheNewestCardFirstAndHonoursTheLimit) {
  PositionTable t({.hand = "9S 9H 5D 9C"});
  LayRank(t.g(), kExpertMelds, 8, 1);
  EXPECT_EQ(t.MeldColumn("9"), "9C");
  PositionTable b({.hand = "9S 9H 5D 9C"});
  LayCardsOfRank(b.g(), kBeginnerMelds.layRankScan, 8, 1);
  EXPECT_EQ(b.MeldColumn("9"), "9S");
}

struct TargetCase {
  const char* what;
  Position position;
  int reserved;
  int target;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.what; }

class CanastaTargetScanTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CanastaTargetScanTest, FindsTheHighestCanastaInReach) {
  PositionTable t(GetParam().position);
  const int top = t.s().discardPile.Top().rank;
  const Tallies trial = ReadTallies(t.s()).WithCardInHand(top);
  EXPECT_EQ(CanastaTargetScan(trial, top, GetParam().reserved), GetParam().target) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CanastaTargetScanTest,
    ::testing::Values(
        // Nines: 2 in hand + the top card + 2 more in the pile = 5, and 2 wild cards.
        TargetCase{"top card counted once", {.hand = "9S 9H JK JK 5D", .pile = "9D/1 9H/1 9C"}, 0, 8},
        TargetCase{"one nine short", {.hand = "9S 9H JK JK 5D", .pile = "5C 9H/1 9C"}, 0, 0},
        TargetCase{"the highest rank wins", {.hand = "9S 9H JK JK KS KH KC KD KS/1", .pile = "9D/1 9H/1 9C"}, 0, 12},
        // Fewer than three in hand: the wild cards kept for the initial meld count against it.
        TargetCase{
            "reserve spoils a thin target", {.hand = "9S JK JK 5D", .melds = "9H 9D 9C/1", .pile = "9D/1 9C"}, 2, 0},
        TargetCase{
            "a thin target without reserve", {.hand = "9S JK JK 5D", .melds = "9H 9D 9C/1", .pile = "9D/1 9C"}, 0, 8}));

TEST(CompleteCanastas, CompletesWithWildCardsAndKeepsACard) {
  PositionTable keeps({.hand = "9S/1 JK JK 5D", .melds = "9S 9H 9C 9D"});
  CompleteCanastas(keeps.g(), kAdvancedMelds);
  EXPECT_EQ(keeps.s().opponentMeldInfo.canastaCount, 1);
  EXPECT_EQ(PositionTable::Names(keeps.s().opponentHand), "5D");

  PositionTable wouldEmpty({.hand = "9S/1 JK JK", .melds = "9S 9H 9C 9D"});
  CompleteCanastas(wouldEmpty.g(), kBeginnerMelds);
  EXPECT_EQ(wouldEmpty.s().opponentMeldInfo.canastaCount, 0);
  EXPECT_EQ(wouldEmpty.s().opponentHand.count, 3);

  PositionTable tooWild({.hand = "JK JK 5D 6D", .melds = "9S 9H 9C JK@9 2C@9 2D@9"});
  CompleteCanastas(tooWild.g(), kAdvancedMelds);
  EXPECT_EQ(tooWild.s().opponentMeldInfo.canastaCount, 0) << "at most three wild cards in a canasta";
}

constexpr const char* kCanasta = "QS QH QD QS/1 QH/1 QD/1 QC";

struct ExtendCase {
  const char* hand;
  bool withCanasta;
  int keep;
  int beginnerKings;
  int advancedKings;
  int expertKings;
};

TEST(ExtendMelds, KeepsEachLevelsReserve) {
  const ExtendCase cases[] = {
      // Without the canastas the Beginner and Advanced keep 6 cards, the Expert 8 (one to go out).
      {"KS KH KC 4D 5D 6D 7D 8D 10D 4H", false, 0, 3, 3, 0},
      {"KS KH KC 4D 5D 6D 7D 8D 10D 4H 5H", false, 0, 3, 3, 3},
      // With them: all, the Beginner one card less of a rank that uses up the budget...
      {"KS KH KC KD", true, 0, 3, 4, 4},
      // ... and the Expert keeps two cards per card to keep.
      {"KS KH KC KD 4D", true, 1, 4, 4, 0},
  };
  for (const ExtendCase& c : cases) {
    for (const PolicyCase& p : kPolicies) {
      PositionTable t({.hand = c.hand, .melds = c.withCanasta ? kCanasta : ""});
      ExtendMelds(t.g(), *p.policy, c.keep);
      const int expected = p.policy == &kBeginnerMelds   ? c.beginnerKings
                           : p.policy == &kAdvancedMelds ? c.advancedKings
                                                         : c.expertKings;
      EXPECT_EQ(ReadTallies(t.s()).meld[kRankKing], expected) << p.name << " with " << c.hand;
    }
  }
}

TEST(LayOutHand, PairsTakeAWildCardEachAndTheSpareWildCardsSpread) {
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "9S 9H JK JK", .melds = kCanasta});
    LayOutHand(t.g(), *p.policy);
    const bool beginner = p.policy == &kBeginnerMelds;
    // The Beginner keeps a wild card to discard when nothing else is left.
    EXPECT_EQ(PositionTable::Names(t.s().opponentHand), beginner ? "JK" : "") << p.name;
    EXPECT_EQ(t.MeldColumn("9"), beginner ? "9S 9H JK" : "9H 9S JK JK") << p.name;
  }
}

TEST(LayOutHand, NothingIsLaidWithTwoCardsLeftOver) {
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "9S 9H JK 5D 6D", .melds = kCanasta});
    LayOutHand(t.g(), *p.policy);
    EXPECT_EQ(t.s().opponentHand.count, 5) << p.name;
  }
}

TEST(LayOutHand, ThreeBlackThreesGoOutWithTheExpertAndAdvanced) {
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "3S 3C 3S/1 9S 9H JK 5D", .melds = kCanasta});
    LayOutHand(t.g(), *p.policy);
    const bool beginner = p.policy == &kBeginnerMelds;
    EXPECT_EQ(PositionTable::Names(t.s().opponentHand), beginner ? "3S 3C 3S 9S 9H JK 5D" : "5D") << p.name;
  }
}

TEST(LayOutHand, WildCardsNeverOutnumberTheNaturalsOfAMeld) {
  // Three spare wild cards and a meld of three nines with a joker: room for 2
  // more with every level, the third goes onto the canasta. (The Beginner's
  // room was once the naturals alone, which made 3 nines and 4 wild cards.)
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "JK 2C 2D 5D", .melds = "9S 9H 9C JK@9 QS QH QD QS/1 QH/1 QD/1 QC"});
    LayOutHand(t.g(), *p.policy);
    EXPECT_EQ(PositionTable::Names(t.s().opponentHand), "5D") << p.name;
    EXPECT_EQ(ReadTallies(t.s()).meld[8], 6) << p.name;
    EXPECT_EQ(ReadTallies(t.s()).meld[11], 8) << p.name;
  }
}

TEST(LayOutHand, LeftoverWildCardsGoOnlyWhereNaturalsOutnumberThem) {
  // A canasta of four natural sixes and three wild cards has room for one
  // more wild card; three aces for three. Five spare wild cards do not fit, so
  // the hand is not laid out (it once put the last two onto the sixes).
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "JK JK 2S 2C 2H JD", .melds = "6S 6H 6D 6D/1 JK@6 2C@6 2S@6 AC AS AH"});
    LayOutHand(t.g(), *p.policy);
    EXPECT_EQ(t.s().opponentHand.count, 6) << p.name;
  }
}

TEST(LayOutHand, NothingIsLaidWithoutTheCanastasToGoOut) {
  for (const PolicyCase& p : kPolicies) {
    PositionTable t({.hand = "9S 9H JK", .melds = "KS KH KC"});
    LayOutHand(t.g(), *p.policy);
    EXPECT_EQ(t.s().opponentHand.count, 3) << p.name;
  }
}

}  // namespace
}  // namespace meldora::testing
