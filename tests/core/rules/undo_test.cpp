// Taking back laid cards and giving back a taken pile.
#include <algorithm>

#include "table_fixture.h"

namespace meldora::testing {
namespace {

std::vector<std::string> HandCodes(const CardPile& hand) {
  std::vector<std::string> names;
  for (const Card& c : hand) names.push_back(CardShortName(c.code));
  return names;
}

TEST(Undo, UndoAllReturnsTheCardsInReverseOrder) {
  Table t;
  t.DealHand({.human = "KS KH KC", .next = "QH"});
  GameState& s = t.s();
  t.Run("draw\nmeld KS\nmeld KH\nmeld KC");
  t.TakeOutput();
  t.Run("undo-all");
  const std::string out = t.TakeOutput();
  EXPECT_EQ(s.humanMelds.count, 0);
  EXPECT_EQ(s.humanHand.count, 16);
  // Reported one card at a time, newest first.
  const size_t kc = out.find("send UN " + Escape(std::string(1, static_cast<char>(32 + ParseCardCode("KC")))));
  const size_t ks = out.find("send UN " + Escape(std::string(1, static_cast<char>(32 + ParseCardCode("KS")))));
  EXPECT_NE(kc, std::string::npos) << out;
  EXPECT_LT(kc, ks);
  EXPECT_NE(out.find("undo-items disabled"), std::string::npos);
  EXPECT_EQ(s.knownHumanCards.count, 3) << "cards seen on the table are known to the opponent";
  // The hand is the hand before the melds, only in another order.
  auto names = HandCodes(s.humanHand);
  EXPECT_EQ(std::count(names.begin(), names.end(), "KS"), 1);
}

TEST(Undo, TakingBackTheSeventhCardBreaksTheCanasta) {
  Table t;
  t.DealHand({.human = "9H 9H 9D 9D 9S 9S 9C", .next = "QH"});
  GameState& s = t.s();
  t.Run("draw\nmeld 9H shift");
  ASSERT_EQ(s.humanMeldInfo.canastaCount, 1);
  t.Run("undo");
  EXPECT_EQ(s.humanMeldInfo.canastaCount, 0);
  EXPECT_EQ(s.humanMeldInfo.canastaKind[8], kNoCanasta);
  // Spread out again, 12 pixels apart from the meld row.
  int expectedY = s.geometry.humanMeldY;
  for (const Card& c : s.humanMelds) {
    expectedY += kCardStep;
    EXPECT_EQ(c.y, expectedY);
  }
  EXPECT_EQ(s.humanMelds.columns[8].y, expectedY);
}

TEST(Undo, GivingBackThePileCostsFiftyPoints) {
  Table t;
  t.DealHand({.human = "9S 9H KS", .pile = "9C"});
  GameState& s = t.s();
  s.pileFrozen = false;
  t.Run("take\nmeld 9S");
  ASSERT_TRUE(s.topCardPending);
  t.TakeOutput();
  t.Run("take");  // a click on the pile gives it back
  EXPECT_TRUE(t.Printed("send UNDOPILE"));
  EXPECT_EQ(s.humanTotal, -50);
  EXPECT_EQ(s.turnPhase, kPhaseDraw);
  EXPECT_EQ(CardShortName(s.discardPile.Top().code), "9C");
  EXPECT_EQ(s.humanMelds.count, 0);
  EXPECT_TRUE(s.mayDraw);
  EXPECT_FALSE(s.hasDrawn);
  EXPECT_TRUE(s.undo.entries.empty());
  t.Run("undo");  // nothing left to take back
  EXPECT_EQ(s.humanHand.count, 15);
  EXPECT_EQ(CardsAccountedFor(s), 108);
}

TEST(Undo, GivingBackAPileWhoseTopCardMadeACanasta) {
  // Six nines on the table; the pile's top nine makes them a canasta, and
  // giving the pile back must take that canasta back too.
  Table t;
  t.Run("rules naturalPairForExisting=1");
  t.DealHand({.opponent = "9C", .human = "9H 9H 9D 9D 9S JK 9S 9C KS KH KC", .pile = "4D", .next = "QH"});
  GameState& s = t.s();
  t.Run("draw\nmeld 9H\nmeld 9H\nmeld 9D\nmeld 9D\nmeld 9S\nadd 9\nmeld KS shift\ndiscard QH");
  t.Run("peer DRAWNEW\npeer DISCARD " + std::to_string(ParseCardCode("9C")));
  t.Run("take");
  ASSERT_TRUE(s.topCardPending);
  ASSERT_EQ(s.humanMeldInfo.canastaCount, 1);
  t.Run("take");
  EXPECT_EQ(s.humanMeldInfo.canastaCount, 0);
  EXPECT_EQ(s.humanMeldInfo.canastaKind[8], kNoCanasta);
  Recount(s);
  EXPECT_EQ(s.meldCount[kHuman][8], 6);
  EXPECT_EQ(s.humanTotal, -50);
  EXPECT_EQ(CardsAccountedFor(s), 108);
}

}  // namespace
}  // namespace meldora::testing
