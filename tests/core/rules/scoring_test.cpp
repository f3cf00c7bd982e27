// Going out, scoring a hand, and the end of the game.
#include <sstream>

#include "table_fixture.h"

namespace meldora::testing {
namespace {

// Every card comes from pack 0, so a name given twice yields two identical cards.
void Give(CardPile& pile, const std::string& cards) {
  for (const std::string& name : Words(cards)) {
    Card c = NewCard(ParseCardCode(name), 0);
    c.faceUp = 1;
    PushCard(pile, c);
  }
}

// expected is compared with the human's twelve score values. In the first case, 120 melded points,
// a 300 canasta and a 100 finish bonus give the last value, 520.
struct ScoreCase {
  const char* name;
  std::string melds;     // the human's melded cards
  int canastaKind;       // recorded for the nines, 0 for none
  std::string hand;      // left in the human's hand
  WentOut wentOut;
  int pointsBeforeTurn;  // the human's melded points before its last turn
  bool canastaRequired;
  std::array<int, 12> expected;
};

TEST(Scoring, HandScoreBreakdowns) {
  // Going out concealed doubles the finish bonus from 100 to 200 (620 against 520). Red threes
  // count +800 with a meld and −800 without one. A red three left in hand costs 500, so 30 − 5 −
  // 500 = −475.
  const ScoreCase cases[] = {
      {"WentOutWithAMixedCanasta", "9S 9H 9C 9D 9S 2C JK", kMixed, "", WentOut::Human, 40, false,
       {7, 120, 0, 0, 1, 300, 0, 0, 0, 100, 0, 520}},
      {"WentOutConcealed", "9S 9H 9C 9D 9S 2C JK", kMixed, "", WentOut::Human, 0, false,
       {7, 120, 0, 0, 1, 300, 0, 0, 0, 200, 0, 620}},
      {"FourRedThreesWithAMeld", "3D 3H 3D 3H KS KH KC", kNoCanasta, "5S", WentOut::Opponent, 0, false,
       {3, 30, 1, -5, 0, 0, 4, 800, 0, 0, 0, 825}},
      {"FourRedThreesAndNothingMelded", "3D 3H 3D 3H", kNoCanasta, "5S AS", WentOut::Opponent, 0, false,
       {0, 0, 2, -25, 0, 0, 4, -800, 0, 0, 0, -825}},
      {"CanastaRequiredWithoutOne", "KS KH KC 3D", kNoCanasta, "5S", WentOut::Opponent, 0, true,
       {3, -30, 1, -5, 0, 0, 1, -100, 0, 0, 0, -135}},
      {"RedThreeLeftInHand", "KS KH KC", kNoCanasta, "3H 4S", WentOut::Opponent, 0, false,
       {3, 30, 1, -5, 0, 0, 1, -500, 0, 0, 0, -475}},
  };
  for (const ScoreCase& c : cases) {
    Table t;
    GameState& s = t.s();
    Give(s.humanMelds, c.melds);
    Give(s.humanHand, c.hand);
    // Slot 8 holds the nines' canasta kind, as the field's note says.
    s.humanMeldInfo.canastaKind[8] = static_cast<std::uint8_t>(c.canastaKind);
    // The count follows the kind, so a case with no canasta also has a count of zero.
    s.humanMeldInfo.canastaCount = c.canastaKind ? 1 : 0;
    s.wentOut = c.wentOut;
    // Zero points before the turn marks the going out as concealed.
    s.humanPointsBeforeTurn = c.pointsBeforeTurn;
    s.rules.canastaRequired = c.canastaRequired;
    EXPECT_EQ(ComputeHandScores(s).human.values, c.expected) << c.name;
  }
}

TEST(Scoring, GoingOutNeedsTheCanastas) {
  struct Case {
    int needed;
    int canastas;
    bool ends;
  };
  // Going out succeeds only when the canastas reach the number needed: 1 of 1 and 2 of 2 end the
  // hand, while 0 of 1 and 1 of 2 do not.
  for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{2, 1, false}, Case{2, 2, true}}) {
    Table t;
    t.DealHand({});
    GameState& s = t.s();
    s.rules.canastasToGoOut = c.needed;
    // Zeroing the count empties the hand without moving any card.
    s.humanHand.count = 0;
    s.humanMeldInfo.canastaCount = c.canastas;
    EXPECT_EQ(EndOfHandCheck(t.game()), c.ends) << c.needed << " " << c.canastas;
  }
}

TEST(Scoring, AnEmptyHandWithoutCanastasEarnsNoFinishBonus) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  // The opponent's hand is empty but it has no canasta, so ending the hand at the exhausted stock
  // counts as nobody going out.
  s.opponentHand.count = 0;  // laid out without a canasta
  s.stock.count = 0;
  s.stockExhausted = true;
  t.Run("end-hand");
  EXPECT_EQ(s.wentOut, WentOut::Nobody);
  EXPECT_EQ(ComputeHandScores(s).opponent[HandScore::kFinishBonus], 0);
}

TEST(Scoring, HandEndShowsTheScoresAndDealsAgain) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  s.humanHand.count = 0;
  s.humanMeldInfo.canastaCount = 1;
  s.humanMeldInfo.canastaKind[8] = kNatural;
  const int serial = s.handSerial;
  ASSERT_TRUE(EndOfHandCheck(t.game()));
  const std::string out = t.TakeOutput();
  EXPECT_NE(out.find("phase 9 Please wait for the next hand to be dealt"), std::string::npos);
  EXPECT_NE(out.find("scoring player=700 Computer's Score:"), std::string::npos) << out;
  EXPECT_NE(out.find("record hand"), std::string::npos);
  EXPECT_EQ(s.humanTotal, 700);
  // The hand serial goes up by one when the next hand is dealt.
  EXPECT_EQ(s.handSerial, serial + 1) << "the next hand is dealt";
}

// The welcome sound greets the player once, at the start; every later hand is dealt with the
// deal sound, after the sound of the hand's result.
TEST(Scoring, TheNextHandIsDealtWithTheDealSound) {
  for (const bool humanWins : {true, false}) {
    Table t;
    t.DealHand({});
    GameState& s = t.s();
    (humanWins ? s.humanHand : s.opponentHand).count = 0;
    (humanWins ? s.humanMeldInfo : s.opponentMeldInfo).canastaCount = 1;
    // Clears earlier output so only the sounds of the hand's end are collected.
    t.TakeOutput();
    ASSERT_TRUE(EndOfHandCheck(t.game()));
    std::vector<std::string> sounds;
    std::istringstream out(t.TakeOutput());
    for (std::string line; std::getline(out, line);)
      if (line.starts_with("sound ")) sounds.push_back(line);
    // The first sound depends on who won; the deal sound always comes last.
    EXPECT_EQ(sounds, (std::vector<std::string>{humanWins ? "sound 13" : "sound 6", "sound 0"})) << humanWins;
  }
}

TEST(Scoring, GameEndsAbove4999WithAVerdict) {
  // The two totals sit on either side of the end: the finish brings the human to exactly 4999 or
  // 5000, and only 5000 ends the game.
  for (int total : {4999, 5000}) {
    Table t;
    t.DealHand({});
    GameState& s = t.s();
    s.humanHand.count = 0;
    s.humanMeldInfo.canastaCount = 1;
    s.humanTotal = total - 100;  // going out concealed-free: 100 for the finish
    // Non-zero points before the turn keep this from being a concealed going out.
    s.humanPointsBeforeTurn = 1;
    s.opponentTotal = 1000;
    // Queued before the hand ends, so the game-over question is answered No.
    t.Run("answer no");
    EndOfHandCheck(t.game());
    const std::string out = t.TakeOutput();
    const int margin = s.humanTotal - s.opponentTotal;
    const bool over = out.find("game-over") != std::string::npos;
    EXPECT_EQ(over, total == 5000) << out;
    if (over) {
      EXPECT_NE(out.find("game-over Congratulations Player! You crushed the computer."), std::string::npos) << margin;
      EXPECT_NE(out.find("record win"), std::string::npos);
      EXPECT_NE(out.find("quit"), std::string::npos) << "No closes the program";
    }
  }
}

TEST(Scoring, PlayingOnResetsTheTotals) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  s.humanHand.count = 0;
  s.humanMeldInfo.canastaCount = 1;
  s.humanTotal = 4000;
  s.opponentTotal = 5200;
  // Yes plays on: both totals return to zero and no game is in progress.
  t.Run("answer yes");
  EndOfHandCheck(t.game());
  const std::string out = t.TakeOutput();
  EXPECT_NE(out.find("game-over Too bad, Player, the computer"), std::string::npos) << out;
  EXPECT_NE(out.find("record loss"), std::string::npos);
  EXPECT_EQ(s.humanTotal, 0);
  EXPECT_EQ(s.opponentTotal, 0);
  EXPECT_FALSE(s.gameInProgress);
}

// In a network match the verdict speaks to the player by the nickname the opponent knows, not
// by the local player's name.
TEST(Scoring, ANetworkMatchsVerdictUsesTheNickname) {
  Table t;
  t.DealHand({});
  GameState& s = t.s();
  s.networkGameActive = true;
  s.networkRole = NetworkRole::Invited;
  s.ownName = "alice";
  s.opponentName = "bob";
  s.opponentHand.count = 0;
  s.opponentMeldInfo.canastaCount = 1;
  s.humanTotal = 2000;
  s.opponentTotal = 5000;
  t.Run("answer yes");
  EndOfHandCheck(t.game());
  const std::string out = t.TakeOutput();
  EXPECT_NE(out.find("game-over Too bad, alice, bob crushed you. | player "), std::string::npos) << out;
}

TEST(Scoring, VerdictByMargin) {
  struct Case {
    int margin;
    const char* verdict;
  };
  // Each winning boundary is tested on both sides: 2501/2500, 1801/1800, 501/500 and 201/200. A
  // margin of 0 is a draw. Losses are checked at −200 and −201 and just past −500, −1800 and
  // −2500.
  const Case cases[] = {
      {2501, "Congratulations Ann! You crushed the computer."},
      {2500, "Congratulations Ann! You defeated the computer."},
      {1801, "Congratulations Ann! You defeated the computer."},
      {1800, "Congratulations Ann! You beat the computer."},
      {501, "Congratulations Ann! You beat the computer."},
      {500, "Congratulations Ann! You won."},
      {201, "Congratulations Ann! You won."},
      {200, "Congratulations Ann! You won, but it was pretty close!"},
      {0, "It's a draw!"},
      {-200, "Too bad, Ann, you lost but it was pretty close."},
      {-201, "Too bad, Ann, you lost."},
      {-501, "Too bad, Ann, the computer beat you."},
      {-1801, "Too bad, Ann, the computer defeated you."},
      {-2501, "Too bad, Ann, the computer crushed you."},
  };
  for (const Case& c : cases) EXPECT_EQ(GameVerdict(c.margin, "Ann", "the computer"), c.verdict) << c.margin;
}

}  // namespace
}  // namespace meldora::testing
