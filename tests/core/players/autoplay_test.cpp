// A computer level in the human's seat: whole games against the computer, and
// two tables in lockstep whose human seats are both played by levels, each
// side replaying the other's reports on its opponent seat as a network peer does.
#include "core/players/autoplay.h"

#include "core/players/selfplay.h"
#include "core/players/strategy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace meldora::testing {
namespace {

// The sum of all six piles is checked against kDeckSize after every turn, so a move that loses or
// duplicates a card fails at once.
int CardsOnTable(const GameState& s) {
  return s.stock.count + s.discardPile.count + s.opponentHand.count + s.humanHand.count + s.opponentMelds.count +
         s.humanMelds.count;
}

// Hands and melds are compared sorted, because the two tables may order them differently. The
// stock and the discard pile are compared in order.
std::vector<int> Codes(const CardPile& pile, bool sorted) {
  std::vector<int> codes;
  for (const Card& c : pile) codes.push_back(c.code);
  if (sorted) std::sort(codes.begin(), codes.end());
  return codes;
}

// One report as handed to SendGameCommand; Deliver later splits the payload and replays it on the
// other table.
struct Command {
  PeerToken token;
  std::string payload;
};

// Keeps what a whole-game test reads: the hands scored, the game's end, and
// the commands reported for the peer.
class GameHost : public Host {
 public:
  // Counts scored hands, so both lockstep tables can be checked for the same number.
  void ShowScoring(const HandResultView&) override { ++hands; }
  // Only the first game-over view is kept; later calls leave it unchanged.
  bool ShowGameOver(const GameOverView& view) override {
    if (!gameOver) gameOver = view;
    return true;
  }
  // Commands pile up here until Deliver drains them.
  void SendGameCommand(PeerToken token, const std::string& payload) override { outbox.push_back({token, payload}); }

  int hands = 0;
  std::optional<GameOverView> gameOver;
  std::vector<Command> outbox;
};

struct Side {
  // host and random are declared before game, so both are constructed before game receives them.
  // The delay is zeroed and showTurns is off before any game starts.
  explicit Side(std::uint64_t seed) : random(seed), game(host, random, PlayComputerTurn) {
    GameState& s = game.state;
    s.options.delayMs = 0;
    s.options.showTurns = false;
    SetColumnOrigins(s);
  }
  GameHost host;
  Random random;
  Game game;
  SeatAutoplay autoplay;
};

class AgainstTheComputer : public ::testing::TestWithParam<int> {};

// Twelve seeds against the Expert, with the human seat played at the parameter's level. The
// 5000-turn cap ends a game that never finishes, and the ASSERT after the loop then fails.
TEST_P(AgainstTheComputer, WholeGamesKeepEveryCard) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Side side(seed);
    GameState& s = side.game.state;
    s.options.level = kExpert;
    NewGame(side.game);
    int turns = 0;
    while (!side.host.gameOver && turns < 5000) {
      // Each iteration asserts the human is to move, so PlayTurn must return either at the human's
      // next turn or with the game over.
      ASSERT_TRUE(SeatAutoplay::HumanToStartTurn(s)) << "seed " << seed << ", turn " << turns;
      side.autoplay.PlayTurn(side.game, GetParam());
      ++turns;
      ASSERT_EQ(CardsOnTable(s), kDeckSize) << "seed " << seed << ", turn " << turns;
    }
    ASSERT_TRUE(side.host.gameOver) << "seed " << seed;
    // A total above 4999 shows the game ended because one side reached the winning score.
    EXPECT_GT(std::max(side.host.gameOver->humanTotal, side.host.gameOver->opponentTotal), 4999);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, AgainstTheComputer, ::testing::Values(kBeginner, kAdvanced, kExpert),
                         [](const ::testing::TestParamInfo<int>& level) { return LevelName(level.param); });

// The receiver's side of a network match, in process.
void Deliver(Side& from, Side& to) {
  // Swapping empties the sender's outbox first. Any commands that ApplyPeerCommand makes the
  // receiver send land in the receiver's outbox, not in the list being walked.
  std::vector<Command> commands;
  commands.swap(from.host.outbox);
  for (const Command& c : commands) {
    std::vector<std::string> fields;
    // The payload splits at each '\xFE' byte. An empty payload gives no fields, "a\xFEb" gives "a"
    // and "b", and a trailing separator adds an empty last field.
    for (size_t start = 0; !c.payload.empty();) {
      const size_t end = c.payload.find('\xFE', start);
      fields.push_back(c.payload.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    ApplyPeerCommand(to.game, TokenWord(c.token), fields);
  }
}

// One table's human seat is the other's opponent seat, so hands, melds, canasta counts and totals
// are compared crosswise.
void ExpectMirrored(const GameState& a, const GameState& b, const std::string& where) {
  EXPECT_EQ(Codes(a.stock, false), Codes(b.stock, false)) << where;
  EXPECT_EQ(Codes(a.discardPile, false), Codes(b.discardPile, false)) << where;
  EXPECT_EQ(Codes(a.humanHand, true), Codes(b.opponentHand, true)) << where;
  EXPECT_EQ(Codes(a.opponentHand, true), Codes(b.humanHand, true)) << where;
  EXPECT_EQ(Codes(a.humanMelds, true), Codes(b.opponentMelds, true)) << where;
  EXPECT_EQ(Codes(a.opponentMelds, true), Codes(b.humanMelds, true)) << where;
  EXPECT_EQ(a.humanMeldInfo.canastaCount, b.opponentMeldInfo.canastaCount) << where;
  EXPECT_EQ(a.opponentMeldInfo.canastaCount, b.humanMeldInfo.canastaCount) << where;
  EXPECT_EQ(a.pileFrozen, b.pileFrozen) << where;
  EXPECT_EQ(a.humanTotal, b.opponentTotal) << where;
  EXPECT_EQ(a.opponentTotal, b.humanTotal) << where;
}

struct LockstepCase {
  int dealerLevel;
  int receiverLevel;
  bool hoyle;
};

class Lockstep : public ::testing::TestWithParam<LockstepCase> {};

TEST_P(Lockstep, BothTablesStayMirroredToTheEndOfTheGame) {
  const LockstepCase param = GetParam();
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    // Seeds 100 apart give the two tables different random sources. Only side 0 deals, and side 1
    // gets the cards through Deliver.
    std::array<Side, 2> sides{Side(seed), Side(seed + 100)};
    const std::array<int, 2> levels{param.dealerLevel, param.receiverLevel};
    for (int i : {0, 1}) {
      GameState& s = sides[i].game.state;
      if (param.hoyle) s.rules = HoyleRules();
      s.networkGameActive = true;
      s.networkRole = i == 0 ? NetworkRole::Inviter : NetworkRole::Invited;
      s.options.level = kNetworkLevel;
      s.opponentName = i == 0 ? "receiver" : "dealer";
    }
    NewGame(sides[0].game);
    Deliver(sides[0], sides[1]);
    int turns = 0;
    while (!(sides[0].host.gameOver && sides[1].host.gameOver) && turns < 5000) {
      // The mover is whichever table has its human to move; the ASSERT catches a state where
      // neither does.
      const int mover = SeatAutoplay::HumanToStartTurn(sides[0].game.state) ? 0 : 1;
      ASSERT_TRUE(SeatAutoplay::HumanToStartTurn(sides[mover].game.state)) << "nobody to move, seed " << seed;
      sides[mover].autoplay.PlayTurn(sides[mover].game, levels[mover]);
      Deliver(sides[mover], sides[1 - mover]);
      // The receiver's end of the hand, the dealer's next deal.
      Deliver(sides[1 - mover], sides[mover]);
      Deliver(sides[mover], sides[1 - mover]);
      ++turns;
      const std::string where = "seed " + std::to_string(seed) + ", turn " + std::to_string(turns);
      for (const Side& side : sides) ASSERT_EQ(CardsOnTable(side.game.state), kDeckSize) << where;
      // Mirroring is checked only while side 0's game is still running.
      if (!sides[0].host.gameOver) ExpectMirrored(sides[0].game.state, sides[1].game.state, where);
      // Stops at the first failure, so one divergence does not repeat on every later turn and
      // seed.
      if (::testing::Test::HasFailure()) return;
    }
    ASSERT_TRUE(sides[0].host.gameOver && sides[1].host.gameOver) << "seed " << seed;
    EXPECT_EQ(sides[0].host.gameOver->humanTotal, sides[1].host.gameOver->opponentTotal);
    EXPECT_EQ(sides[0].host.gameOver->opponentTotal, sides[1].host.gameOver->humanTotal);
    EXPECT_EQ(sides[0].host.hands, sides[1].host.hands);
    EXPECT_GT(std::max(sides[0].host.gameOver->humanTotal, sides[0].host.gameOver->opponentTotal), 4999);
  }
}

// Mixed levels and two Hoyle-rule cases, so each side replays moves from a player unlike its own.
INSTANTIATE_TEST_SUITE_P(Levels, Lockstep,
                         ::testing::Values(LockstepCase{kExpert, kExpert, false}, LockstepCase{kBeginner, kExpert, false},
                                           LockstepCase{kAdvanced, kBeginner, false},
                                           LockstepCase{kExpert, kExpert, true}, LockstepCase{kExpert, kAdvanced, true}));

}  // namespace
}  // namespace meldora::testing
