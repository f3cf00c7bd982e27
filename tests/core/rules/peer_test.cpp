// Two tables in lockstep: every move one side reports is replayed on the
// other side's opponent seat, as in a network match.
#include <algorithm>

#include "table_fixture.h"

namespace meldora::testing {
namespace {

// The "send" lines of an output, as "peer" lines for the other side.
std::string SendsAsPeerLines(const std::string& output) {
  std::istringstream in(output);
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("send ", 0) == 0) lines += "peer " + line.substr(5) + "\n";
  return lines;
}

std::vector<std::string> Sorted(const CardPile& pile) {
  std::vector<std::string> names;
  for (const Card& c : pile) names.push_back(CardShortName(c.code) + "/" + std::to_string(c.deck));
  std::sort(names.begin(), names.end());
  return names;
}

int FindCardIn(const CardPile& pile, int code) {
  for (int i = 0; i < pile.count; ++i)
    if (pile.cards[i].code == code) return i;
  return -1;
}

std::vector<std::string> InOrder(const CardPile& pile) {
  std::vector<std::string> names;
  for (const Card& c : pile) names.push_back(CardShortName(c.code) + "/" + std::to_string(c.deck));
  return names;
}

struct Match {
  Table dealer{11};
  Table receiver{12};

  // The dealer deals; the receiver replays the deal.
  void Deal(const std::string& dealLine) {
    dealer.TakeOutput();
    dealer.Run(dealLine);
    receiver.Run(SendsAsPeerLines(dealer.TakeOutput()));
  }
  void DealerPlays(const std::string& moves) {
    dealer.Run(moves);
    receiver.Run(SendsAsPeerLines(dealer.TakeOutput()));
  }
  void ReceiverPlays(const std::string& moves) {
    receiver.Run(moves);
    dealer.Run(SendsAsPeerLines(receiver.TakeOutput()));
  }
  void ExpectMirrored() {
    GameState& a = dealer.s();
    GameState& b = receiver.s();
    EXPECT_EQ(InOrder(a.stock), InOrder(b.stock));
    EXPECT_EQ(InOrder(a.discardPile), InOrder(b.discardPile));
    EXPECT_EQ(Sorted(a.humanHand), Sorted(b.opponentHand));
    EXPECT_EQ(Sorted(a.opponentHand), Sorted(b.humanHand));
    EXPECT_EQ(Sorted(a.humanMelds), Sorted(b.opponentMelds));
    EXPECT_EQ(Sorted(a.opponentMelds), Sorted(b.humanMelds));
    EXPECT_EQ(a.pileFrozen, b.pileFrozen);
    // What each side saw the other take with the pile and keep.
    EXPECT_EQ(Sorted(a.knownHumanCards), Sorted(b.knownOpponentCards));
    EXPECT_EQ(Sorted(a.knownOpponentCards), Sorted(b.knownHumanCards));
    EXPECT_NE(a.opponentsTurn, b.opponentsTurn) << "exactly one side is to move";
  }
};

TEST(Peer, DealGivesBothSidesTheSameCards) {
  for (const char* first : {"human", "computer"}) {
    Match m;
    m.Deal(std::string("deal first=") + first + " stock=3H,9S,9S");
    m.ExpectMirrored();
    EXPECT_EQ(m.dealer.s().opponentMelds.count, 1) << "the red three dealt to the receiver";
    EXPECT_EQ(m.receiver.s().humanMelds.count, 1);
  }
}

TEST(Peer, MovesReplayOnTheOpponentSeat) {
  Match m;
  m.Deal("deal first=human stock=4S,4C,5S,5C,6S,6C,7S,7C,8S,8C,10S,10C,JS,JC,QS,"
         "9S,9H,9C,KS,KH,KC,JK,AS,4D,5D,6D,7D,8D,10D,JD,QD,QH,AH");
  m.DealerPlays("draw\nmeld 9S\nmeld 9H\nmeld 9C\nmeld KS shift\nadd 9\ndiscard QH");
  m.ExpectMirrored();
  EXPECT_EQ(m.receiver.s().opponentMeldPoints, 110);
  m.ReceiverPlays("draw\ndiscard 4S");
  m.ExpectMirrored();
  m.DealerPlays("take\nmeld 4D\nmeld 4D");
  m.ExpectMirrored();
}

// The rest of a taken pile goes into the taker's hand in sight of the other
// side, which knows those cards are there until they are laid or discarded.
TEST(Peer, EachSideKnowsWhatTheOtherTookWithThePile) {
  Match m;
  m.Deal("deal first=human stock=4S,4C,5S,5C,6S,6C,7S,7C,8S,8C,10S,10C,JS,JC,9D,"
         "9S,9H,9C,KS,KH,KC,JK,AS,4D,5D,6D,7D,8D,10D,JD,QD,QH,AH");
  m.DealerPlays("draw\nmeld 9S\nmeld 9H\nmeld 9C\nmeld KS shift\nadd 9\ndiscard QH");
  m.ReceiverPlays("draw\ndiscard 9D");
  m.dealer.s().pileFrozen = false;
  m.receiver.s().pileFrozen = false;
  m.DealerPlays("take");
  EXPECT_EQ(Sorted(m.receiver.s().knownOpponentCards), (std::vector<std::string>{"QD/0", "QH/0"}));
  m.ExpectMirrored();
  m.DealerPlays("discard QH");
  EXPECT_EQ(Sorted(m.receiver.s().knownOpponentCards), (std::vector<std::string>{"QD/0"}));
  m.ExpectMirrored();
}

TEST(Peer, UndoingTheTakeRestoresTheSeatAndCostsFifty) {
  Match m;
  m.Deal("deal first=human stock=4S,4C,5S,5C,6S,6C,7S,7C,8S,8C,10S,10C,JS,JC,QS,"
         "9S,9H,KS,4D,5D,6D,7D,8D,10D,JD,QD,KH,KC,AS,AH,9C,QH");
  m.dealer.s().pileFrozen = false;
  m.receiver.s().pileFrozen = false;
  m.DealerPlays("take\nmeld 9S");
  EXPECT_TRUE(m.receiver.s().opponentTakingPile);
  m.DealerPlays("take");
  m.ExpectMirrored();
  EXPECT_EQ(m.receiver.s().opponentTotal, -50);
  EXPECT_EQ(m.receiver.s().opponentMeldPoints, 0);
  EXPECT_FALSE(m.receiver.s().opponentTakingPile);
}

TEST(Peer, DiscardingTheLastCardGoesOutOnlyWithTheCanastas) {
  for (int canastas : {0, 1}) {
    Table t;
    t.DealHand({.humanFirst = false});
    GameState& s = t.s();
    s.opponentHand.count = 1;
    s.opponentMeldInfo.canastaCount = canastas;
    const int serial = s.handSerial;
    t.Run("peer DISCARD " + std::to_string(s.opponentHand.cards[0].code));
    EXPECT_EQ(s.handSerial != serial, canastas == 1) << canastas;
    EXPECT_EQ(s.wentOut, canastas == 1 ? WentOut::Opponent : WentOut::Nobody);
  }
}

TEST(Peer, UnknownToken) {
  Table t;
  t.DealHand({.humanFirst = false});
  t.Run("peer BOGUS x");
  EXPECT_TRUE(t.Printed("message error Unknown token: BOGUS\\xFEx\\xFF"));
}

// A command naming a card that the peer's seat does not hold, as this side
// tracks it, is dropped whole: handing the turn over without the card would
// take the tables apart ("DISCARDREDTHREE 13" once left one side with 17
// cards against the other's 15).
TEST(Peer, CommandsNamingACardTheSeatDoesNotHoldAreDroppedWhole) {
  Table setup;
  setup.DealHand({.opponent = "JK 2S 9S 9H", .humanFirst = false});
  int absent = 1;  // a card code the opponent's hand does not hold
  while (FindCardIn(setup.s().opponentHand, absent) >= 0) ++absent;
  const std::string code = std::to_string(absent);
  for (const std::string& line : std::vector<std::string>{
           "peer DISCARD " + code, "peer MELD " + code, "peer MELDWILDCARD " + code + " 9",
           "peer DISCARDREDTHREE 13",  // no red three at all
           "peer DISCARDREDTHREE 28",  // a red three, but not on the opponent's table
           "peer UN \\x28\\x29",        // the nine of spades, not melded
       }) {
    Table t;
    t.DealHand({.opponent = "JK 2S 9S 9H", .humanFirst = false});
    t.TakeOutput();
    const GameState before = t.s();
    t.Run(line);
    EXPECT_EQ(t.TakeOutput(), "") << line;
    EXPECT_TRUE(t.s().opponentsTurn) << line;
    EXPECT_EQ(t.s().turnPhase, before.turnPhase) << line;
    EXPECT_EQ(t.s().opponentPhase, before.opponentPhase) << line;
    EXPECT_EQ(t.s().pileFrozen, before.pileFrozen) << line;
    EXPECT_EQ(InOrder(t.s().opponentHand), InOrder(before.opponentHand)) << line;
    EXPECT_EQ(InOrder(t.s().opponentMelds), InOrder(before.opponentMelds)) << line;
    EXPECT_EQ(InOrder(t.s().discardPile), InOrder(before.discardPile)) << line;
  }
}

// Fields out of range or missing: the whole command is dropped, the turn
// included, so the two tables cannot drift apart.
TEST(Peer, CommandsOutOfRangeOrShortAreDroppedWhole) {
  const std::string deal108 = std::string("1") + std::string(107, '!') + "\x22";
  for (const std::string& line : std::vector<std::string>{
           "peer DISCARD 99", "peer DISCARD 0", "peer DISCARD x", "peer DISCARD",
           "peer MELD 54", "peer MELD", "peer DISCARDREDTHREE 60",
           "peer MELDWILDCARD 53", "peer MELDWILDCARD 53 14", "peer MELDWILDCARD 99 4",
           "peer UN \\x55", "peer UN \\x55\\x2E", "peer UN \\x20\\x23",
           "peer DEAL 1", "peer DEAL " + deal108, "peer DEAL 2" + std::string(108, '!'),
       }) {
    Table t;
    t.DealHand({.opponent = "JK 2S 9S 9H", .humanFirst = false});
    t.Run("peer DRAWNEW");
    t.TakeOutput();
    const GameState before = t.s();
    t.Run(line);
    EXPECT_EQ(t.TakeOutput(), "") << line;
    EXPECT_TRUE(t.s().opponentsTurn) << line;
    EXPECT_EQ(t.s().opponentHand.count, before.opponentHand.count) << line;
    EXPECT_EQ(t.s().opponentMelds.count, before.opponentMelds.count) << line;
    EXPECT_EQ(t.s().discardPile.count, before.discardPile.count) << line;
    EXPECT_EQ(t.s().handSerial, before.handSerial) << line;
  }
}

TEST(Peer, UndoingATakeThatDidNotHappenIsDropped) {
  Table t;
  t.DealHand({.humanFirst = true});
  t.Run("draw\ndiscard 4S");
  ASSERT_TRUE(t.s().opponentsTurn);
  const GameState before = t.s();
  // The snapshot slots hold the human's own cards now: giving them to the
  // opponent would put cards in two places.
  t.Run("peer UNDOPILE");
  EXPECT_EQ(CardsAccountedFor(t.s()), kDeckSize);
  EXPECT_EQ(t.s().opponentTotal, before.opponentTotal);
  EXPECT_EQ(t.s().opponentHand.count, before.opponentHand.count);
  // Nor after the peer has drawn from the stock since its take.
  t.s().pileFrozen = false;
  t.Run("peer DRAWPILETOP\npeer DRAWNEW\npeer UNDOPILE");
  EXPECT_EQ(CardsAccountedFor(t.s()), kDeckSize);
}

// After a forced take the rest of the pile stays and no "DRAWPILEREST"
// follows; the discard ends that take, so going out with it counts.
TEST(Peer, GoingOutWithTheDiscardAfterAForcedTake) {
  Table t;
  t.DealHand({.humanFirst = false});
  GameState& s = t.s();
  s.opponentHand.count = 1;
  s.opponentMeldInfo.canastaCount = 1;
  s.opponentTakingPile = true;
  t.Run("peer DISCARD " + std::to_string(s.opponentHand.cards[0].code));
  EXPECT_EQ(s.wentOut, WentOut::Opponent);
}

TEST(Peer, PassingAndEndingTheHand) {
  Table t;
  t.DealHand({.humanFirst = false});
  t.Run("peer PASSDISCARD");
  EXPECT_TRUE(t.Printed("message information Computer passes the discard."));
  EXPECT_FALSE(t.s().opponentsTurn);
  t.s().stockExhausted = true;
  t.Run("peer HANDOVER");
  EXPECT_EQ(t.s().wentOut, WentOut::Nobody);
}

TEST(Peer, RulesAreEncodedInTheirOrder) {
  EXPECT_EQ(EncodeRules(RuleSettings{}), "F\xFE" "1\xFE" "1\xFET\xFET\xFET\xFET\xFET\xFE" "F\xFE" "F\xFET\xFET\xFE" "F");
}

}  // namespace
}  // namespace meldora::testing
