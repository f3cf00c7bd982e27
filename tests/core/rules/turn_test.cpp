// The deal and the human's turn: drawing, taking the pile, discarding, passing.
#include "core/input/input.h"
#include "table_fixture.h"

namespace meldora::testing {
namespace {

TEST(Deal, JokerTurnedUpIsCoveredAndFreezes) {
  Table t;
  t.Run("rules initiallyFrozen=0");
  t.DealHand({.pile = "JK 9C"});
  EXPECT_EQ(t.s().discardPile.count, 2);
  EXPECT_EQ(t.s().discardPile.Top().code, ParseCardCode("9C"));
  EXPECT_TRUE(t.s().pileFrozen);
}

TEST(Deal, RedThreesAreLaidAndReplaced) {
  Table t;
  t.DealHand({.opponent = "3H 9S 9S", .human = "3D 3H KS KS"});
  EXPECT_EQ(t.s().humanHand.count, 15);
  EXPECT_EQ(t.s().opponentHand.count, 15);
  EXPECT_EQ(t.s().humanMelds.count, 2);
  EXPECT_EQ(t.s().opponentMelds.count, 1);
  EXPECT_EQ(CardsAccountedFor(t.s()), 108);
}

TEST(Deal, CardsNamedWithTheirPackArePlacedFirst) {
  // A card named without its pack must not take the copy another name asks for.
  const char* const expected[] = {"3C/0", "3C/1", "JK/1", "JK/0", "JK/0", "JK/1"};
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Table t(seed);
    t.Run("deal first=human stock=3C,3C/1,JK,JK/0,JK/0,JK");
    const CardPile& dealt = t.s().opponentHand;  // dealt first, from the top of the stock
    for (int i = 0; i < 6; ++i) {
      const Card& c = dealt.cards[i];
      EXPECT_EQ(CardShortName(c.code) + "/" + std::to_string(c.deck), expected[i]) << "seed " << seed << ", card " << i;
    }
  }
}

TEST(Deal, AStockListThatCannotBePlacedIsBadInput) {
  Table t;
  for (const char* line : {"deal stock=3C/1,3C/1", "deal stock=3C,3C,3C/0", "deal stock=3C/0,3C/0",
                           "deal stock=JK,JK/1,JK/1,JK,JK"}) {
    const int serial = t.s().handSerial;
    EXPECT_EQ(t.Try(line).status, LineStatus::BadInput) << line;
    EXPECT_EQ(t.s().handSerial, serial) << line << ": nothing was dealt";
  }
}

TEST(Deal, FirstDrawAlternates) {
  Table t;
  t.DealHand({.humanFirst = true});
  EXPECT_FALSE(t.s().opponentsTurn);
  EXPECT_EQ(t.s().turnPhase, kPhaseDraw);
  t.Run("deal");
  EXPECT_TRUE(t.s().opponentsTurn);
  EXPECT_EQ(t.s().turnPhase, kPhaseOpponent);
  t.Run("deal");
  EXPECT_FALSE(t.s().opponentsTurn);
}

TEST(Deal, WhoseTurnWindowTexts) {
  Table t;
  t.DealHand({.humanFirst = true});
  t.Run("deal first=human");
  EXPECT_TRUE(t.Printed("whose-turn It's your turn to draw first."));
  t.Run("deal first=computer");
  EXPECT_TRUE(t.Printed("whose-turn It's the computer's turn to draw first."));
  t.Run("option showTurns=0\ndeal");
  EXPECT_FALSE(t.Printed("whose-turn"));
}

TEST(Draw, TwoCardsPerDrawWithTheSecondShownInBetween) {
  Table t;
  t.Run("rules cardsPerDraw=2");
  t.DealHand({.next = "9S 10S"});
  t.Run("draw");
  const std::string out = t.TakeOutput();
  EXPECT_NE(out.find("phase 4 Draw a second card from the stock"), std::string::npos);
  EXPECT_NE(out.find("phase 1 Meld a card"), std::string::npos);
  EXPECT_EQ(t.s().humanHand.count, 17);
  t.Run("draw");
  EXPECT_TRUE(t.Printed("status-error 3 You have already drawn"));
}

TEST(Draw, RedThreeDrawsAnExtraCardOnlyWithTheOption) {
  for (bool extra : {true, false}) {
    Table t;
    t.Run(std::string("rules redThreeDrawsExtra=") + (extra ? "1" : "0"));
    t.DealHand({.next = "3H 9S"});
    t.Run("draw");
    EXPECT_EQ(t.s().humanMelds.count, 1) << extra;
    EXPECT_EQ(t.s().humanHand.count, extra ? 16 : 15) << extra;
    EXPECT_TRUE(t.s().hasDrawn);
  }
}

TEST(Draw, LastStockCardShowsEndHand) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  s.stock.count = 1;  // as if the stock had been played down
  t.Run("draw");
  EXPECT_TRUE(s.stockExhausted);
  EXPECT_EQ(PhaseText(s, kPhaseDraw), "Stock exhausted; take discard pile or end hand");
  t.Run("draw");  // the stock cannot be clicked any more
  EXPECT_EQ(s.humanHand.count, 16);
}

TEST(TakePile, FrozenPileNeedsANaturalPair) {
  {
    Table t;  // one natural and a joker: refused, even with an existing meld
    t.DealHand({.human = "9S JK", .pile = "9C"});
    EXPECT_TRUE(t.s().pileFrozen);
    t.Run("take");
    EXPECT_TRUE(t.Printed(
        "status-error 5 Taking the discard pile is not possible now because you cannot meld the top card"));
  }
  {
    Table t;  // two naturals: the top card must then be matched
    t.DealHand({.human = "9S 9H KS KS KC AS", .pile = "9C"});
    t.Run("take");
    EXPECT_TRUE(t.s().topCardPending);
    EXPECT_TRUE(t.Printed("phase 3 Meld by clicking left, undo taking discard pile by clicking it"));
  }
}

TEST(TakePile, TopCardCompletesTheTakeOnceMatched) {
  Table t;
  t.DealHand({.human = "9S 9H KS KS KC AS", .pile = "9C"});
  GameState& s = t.s();
  t.Run("rules initiallyFrozen=0");
  s.pileFrozen = false;
  t.Run("take");
  ASSERT_TRUE(s.topCardPending) << "a new meld waits for its cards";
  t.Run("meld 9S\nmeld 9H");
  EXPECT_TRUE(s.topCardPending) << "30 points do not reach the minimum of 50";
  t.Run("meld KS\nmeld KS\nmeld KC");
  EXPECT_FALSE(s.topCardPending);
  EXPECT_FALSE(s.pileFrozen);
  EXPECT_TRUE(s.discardPile.Empty());
  EXPECT_EQ(t.s().undo.entries.size(), 0u) << "a completed take cannot be undone";
  EXPECT_EQ(CardsAccountedFor(s), 108);
}

TEST(TakePile, TheLastCardsOfTheHandCompleteTheTake) {
  // Kings, queens, jacks and tens on the table, no canasta, the aces of
  // spades and hearts in hand; the opponent throws the ace of diamonds.
  Table t;
  t.DealHand({.opponent = "AD",
              .human = "KS KS KC KH QS QS QC JS JS JC 10S 10S 10C AS AH",
              .pile = "4D",
              .next = "5H"});
  GameState& s = t.s();
  t.Run("draw\nmeld KS shift\nmeld QS shift\nmeld JS shift\nmeld 10S shift\ndiscard 5H");
  t.Run("peer DRAWNEW\npeer DISCARD " + std::to_string(ParseCardCode("AD")));
  ASSERT_EQ(s.humanHand.count, 2);
  t.Run("take\nmeld AS");
  EXPECT_TRUE(s.topCardPending);
  t.TakeOutput();
  t.Run("meld AH");
  // The take is complete: the rest of the pile comes into the hand.
  EXPECT_FALSE(s.topCardPending);
  EXPECT_FALSE(s.mustMeldTopCard);
  EXPECT_TRUE(s.discardPile.Empty());
  EXPECT_EQ(s.humanHand.count, 2);
  EXPECT_EQ(s.turnPhase, kPhaseMeld);
  EXPECT_TRUE(t.Printed("send DRAWPILEREST"));
  t.Run("discard 4D");
  EXPECT_TRUE(s.opponentsTurn);
  EXPECT_EQ(CardsAccountedFor(s), 108);
}

// The opponent throws the ace of diamonds to a human holding only the cards
// named, at a total of 1500, where a first meld needs 90 points.
GameState& FaceTheAceAt1500(Table& t, const std::string& hand) {
  t.DealHand({.opponent = "AD", .human = hand, .pile = "4D", .humanFirst = false});
  GameState& s = t.s();
  s.humanHand.count = static_cast<std::uint8_t>(Words(hand).size());
  s.humanTotal = 1500;
  s.humanMinimumMeld = 90;
  t.Run("peer DRAWNEW\npeer DISCARD " + std::to_string(ParseCardCode("AD")));
  return s;
}

TEST(TakePile, ADiscardEmptyingTheHandDuringATakeNamesTheCanastas) {
  // Three aces on the table make 60 points, so the take waits; throwing the
  // last card would empty the hand.
  Table t;
  GameState& s = FaceTheAceAt1500(t, "AS AH 9S");
  t.Run("take\nmeld AS\nmeld AH");
  ASSERT_TRUE(s.topCardPending);
  t.TakeOutput();
  t.Run("discard 9S");
  EXPECT_TRUE(t.Printed("status-error 4 Discarding is not possible now: you need at least one Canasta to go out"));
}

TEST(TakePile, ATakeThatWouldLeaveNothingInHandWaits) {
  // The last card reaches the minimum, but with no card left in hand or pile
  // and no canasta, the player could neither discard nor take back: the take
  // waits, and the cards laid can still be taken back.
  Table t;
  GameState& s = FaceTheAceAt1500(t, "AS AH KS KH KC");
  s.discardPile.cards[0] = s.discardPile.Top();
  s.discardPile.count = 1;  // only the ace lies there
  t.Run("take\nmeld AS\nmeld AH\nmeld KS\nmeld KH\nmeld KC");
  EXPECT_TRUE(s.humanHand.Empty());
  EXPECT_TRUE(s.topCardPending);
  EXPECT_EQ(s.undo.entries.size(), 5u);
  t.Run("undo");
  EXPECT_EQ(s.humanHand.count, 1);
}

TEST(TakePile, CompletedCanastaTakesTheTopCardOnlyWhenAllowed) {
  // Five sevens and two wild cards make a mixed canasta; two more sevens stay in hand.
  for (bool allowed : {true, false}) {
    Table t;
    t.Run(std::string("rules addTopCardToCanasta=") + (allowed ? "1" : "0"));
    t.DealHand({.human = "7S 7S 7C 7C 7D JK 2C 7H 7H KS", .pile = "7D"});
    GameState& s = t.s();
    t.Run("draw\nmeld 7S\nmeld 7S\nmeld 7C\nmeld 7C\nmeld 7D\nadd 7\nadd 7");
    ASSERT_EQ(s.humanMeldInfo.canastaCount, 1);
    ASSERT_EQ(s.humanMeldInfo.canastaKind[6], kMixed);
    s.pileFrozen = false;
    EXPECT_EQ(CanTakePile(s, true), allowed);
  }
}

TEST(TakePile, OneCardPileWithOneCardInHand) {
  Table t;
  t.DealHand({.human = "9S", .pile = "9C"});
  GameState& s = t.s();
  s.humanHand.count = 1;  // only the nine is left
  s.pileFrozen = false;
  t.Run("take");
  EXPECT_TRUE(t.Printed("status-error 9 You cannot take a pile with one card if you only have one card in hand"));
}

TEST(Discard, OneAndTwoRightClicks) {
  Table t;
  t.DealHand({.human = "9S"});
  t.Run("draw\ndiscard 9S");
  EXPECT_EQ(t.s().discardPile.Top().code, ParseCardCode("9S"));
  EXPECT_TRUE(t.s().opponentsTurn);

  Table two;
  two.Run("option discardClicks=2");
  two.DealHand({.human = "9S 8S"});
  two.Run("draw");
  EXPECT_TRUE(two.Printed("phase 2 Meld by clicking a card, discard by right-clicking it twice"));
  const Card nine = two.s().humanHand.cards[0];
  MouseUp(two.game(), MouseButton::Right, nine.x + 1, nine.y + 1, {});
  EXPECT_FALSE(two.s().opponentsTurn) << "one click is not enough";
  const int eight = 1;
  const Card other = two.s().humanHand.cards[eight];
  MouseUp(two.game(), MouseButton::Right, other.x + 1, other.y + 1, {});
  EXPECT_FALSE(two.s().opponentsTurn) << "a click on another card restarts the count";
  two.Run("discard 9S");
  EXPECT_TRUE(two.s().opponentsTurn);
}

TEST(Discard, BeforeDrawingAndWithAnInvalidMeld) {
  Table t;
  t.DealHand({.human = "9S 9H KS"});
  t.Run("discard KS");
  EXPECT_TRUE(t.Printed("status-error 2 You cannot discard before drawing;"));
  t.Run("draw\nmeld 9S\ndiscard KS");
  EXPECT_TRUE(t.Printed(
      "status-error 4 Discarding is not possible now: every melded rank must contain at least three cards"));
}

TEST(Discard, WildCardFreezesThePileAndClearsUndo) {
  Table t;
  t.Run("rules initiallyFrozen=0");
  t.DealHand({.human = "JK 9S 9H 9C KS"});
  t.Run("draw\nmeld 9S shift");
  EXPECT_EQ(t.s().undo.entries.size(), 3u);
  // Too few points for the initial meld: take the nines back, then throw the joker.
  t.Run("undo-all");
  EXPECT_TRUE(t.Printed("undo-items disabled"));
  t.Run("discard JK");
  EXPECT_TRUE(t.s().pileFrozen);
  EXPECT_TRUE(t.s().undo.entries.empty());
}

TEST(Pass, OneCardAndNoCanastaPassesTheDiscard) {
  Table t;
  t.DealHand({.human = "9S", .next = "3D"});
  GameState& s = t.s();
  s.humanHand.count = 1;
  t.Run("rules redThreeDrawsExtra=0\ndraw");
  EXPECT_TRUE(t.Printed(
      "message information You only have one card left, and not enough Canastas to go out.\\r You have to pass "
      "the discard."));
  EXPECT_TRUE(s.opponentsTurn);
  EXPECT_FALSE(s.hasDrawn);
}

TEST(EndHand, ForcedPlayerCannotEndTheHand) {
  // The human melds nines; at the exhausted stock the opponent throws a nine.
  Table t;
  t.Run("rules naturalPairForExisting=1");
  t.DealHand({.opponent = "9D", .human = "9S 9H 9C KS KH KC", .pile = "4D", .next = "5H"});
  GameState& s = t.s();
  s.pileFrozen = false;
  t.Run("draw\nmeld 9S shift\nmeld KS shift\ndiscard 5H");
  ASSERT_TRUE(s.opponentsTurn);
  s.stock.count = 1;
  t.Run("peer DRAWNEW\npeer DISCARD " + std::to_string(ParseCardCode("9D")));
  ASSERT_TRUE(s.stockExhausted);
  ASSERT_EQ(s.turnPhase, kPhaseDraw);
  t.TakeOutput();
  t.Run("end-hand");
  EXPECT_TRUE(t.Printed("You cannot end this hand now, because you must \\n\\rmeld the top card of the pile. "
                        "(You are 'forced')."));
  EXPECT_EQ(s.turnPhase, kPhaseDraw);
  // The forced take lays the top card alone and leaves the rest of the pile.
  t.Run("take");
  Recount(s);
  EXPECT_EQ(s.meldCount[kHuman][8], 4);
  EXPECT_EQ(s.discardPile.count, 2);
  EXPECT_EQ(s.turnPhase, kPhaseMeld);
  EXPECT_FALSE(s.topCardPending);
}

TEST(EndHand, EndsAndScoresWithoutFinishBonus) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  s.stock.count = 0;
  s.stockExhausted = true;
  s.pileFrozen = true;
  SetPhase(t.game(), kPhaseDraw);
  t.Run("end-hand");
  EXPECT_EQ(s.wentOut, WentOut::Nobody);
  EXPECT_TRUE(t.Printed("send HANDOVER"));
}

}  // namespace
}  // namespace meldora::testing
