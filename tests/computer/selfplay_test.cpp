// Whole games between the computer levels: every card and every score stays
// in order, the two seats stay apart, and a game replays alone from its seed.
#include "computer/selfplay.h"

#include <gtest/gtest.h>

#include <sstream>

#include "selfplay_command.h"
#include "table_fixture.h"

namespace meldora::testing {
namespace {

#ifdef MELDORA_SLOW_BUILD
// Hand budget for each parameterized match: the invariant test keeps starting games until the
// summary holds at least this many hands, so the last game can push the count past it.
constexpr int kHandsPerMatch = 300;
#else
constexpr int kHandsPerMatch = 2000;
#endif

// One pairing of computer levels for the invariant test, with hoyle choosing Hoyle rules over the
// default rules of SelfPlaySetup.
struct Match {
  int first;
  int second;
  bool hoyle;
};

// Builds the gtest name as the two level names joined by underscores, with a _hoyle suffix for the
// Hoyle variant, so both rule sets of one pairing get distinct names.
std::string MatchName(const ::testing::TestParamInfo<Match>& info) {
  return LevelName(info.param.first) + "_" + LevelName(info.param.second) + (info.param.hoyle ? "_hoyle" : "");
}

SelfPlaySetup SetupFor(const Match& m) {
  SelfPlaySetup setup;
  setup.levels = {m.first, m.second};
  if (m.hoyle) setup.rules = HoyleRules();
  return setup;
}

class SelfPlayInvariants : public ::testing::TestWithParam<Match> {};

// Seeds run 1, 2, 3 and so on, one game per seed, so a failure names a fixed set of games; the
// violation notes are joined only to be printed if the count is not zero.
TEST_P(SelfPlayInvariants, NoViolationInThousandsOfHands) {
  const SelfPlaySetup setup = SetupFor(GetParam());
  SelfPlaySummary summary;
  for (std::uint64_t seed = 1; summary.hands < kHandsPerMatch; ++seed) summary.Add(PlaySelfPlayGame(setup, seed));
  std::string notes;
  for (const std::string& note : summary.violationNotes) notes += note + "\n";
  EXPECT_EQ(summary.violations, 0) << notes;
  // Every game played must reach its end rather than being cut off.
  EXPECT_EQ(summary.finishedGames, summary.games);
}

// The a <= b filter keeps each pairing once, self-play included, so three distinct levels give six
// pairings for each rule set and twelve matches in all.
std::vector<Match> AllMatches() {
  std::vector<Match> matches;
  for (bool hoyle : {false, true})
    for (int a : {kBeginner, kAdvanced, kExpert})
      for (int b : {kBeginner, kAdvanced, kExpert})
        if (a <= b) matches.push_back({a, b, hoyle});
  return matches;
}

INSTANTIATE_TEST_SUITE_P(Levels, SelfPlayInvariants, ::testing::ValuesIn(AllMatches()), MatchName);

// Each side's knowledge of the other's hand: what it took with the pile and still holds.
TEST(SelfPlayTable, KnownCardsAreInTheOtherSidesHand) {
  // Default setup over seeds 1 to 10; the kMaxTurnsPerHand cap keeps a hand that never ends from
  // hanging the test.
  SelfPlaySetup setup;
  int turnsWithKnownCards = 0;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    SelfPlayTable table(setup, seed);
    while (!table.GameOver()) {
      table.DealHand();
      while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) {
        table.PlayTurn();
        if (table.HandOver()) break;
        // For each seat, every rank it remembers must appear in the other seat's hand at least as
        // often as in its memory, checked after every turn that leaves the hand open.
        for (int seat : {0, 1}) {
          const CardPile& known = table.KnownBy(seat);
          turnsWithKnownCards += known.Empty() ? 0 : 1;
          for (const Card& c : known)
            ASSERT_GE(CountRank(table.HandOf(1 - seat), c.rank), CountRank(known, c.rank))
                << "seed " << seed << ": " << CardShortName(c.code);
        }
      }
    }
  }
  // Guards against a vacuous pass: at least one turn must have had something remembered.
  EXPECT_GT(turnsWithKnownCards, 0);
}

// Flattens hands, melds, known cards, scores, canasta counts and memory into one string so two
// states can be compared; the deck number is included so equal cards from different decks still
// tell apart.
std::string Describe(GameState& s) {
  std::ostringstream out;
  for (const CardPile* pile : {&s.humanHand, &s.opponentHand, &s.humanMelds, &s.opponentMelds, &s.knownHumanCards})
    for (const Card& c : *pile) out << CardShortName(c.code) << '/' << int(c.deck) << ' ';
  out << s.humanTotal << ' ' << s.opponentTotal << ' ' << s.opponentMeldPoints << ' ' << s.humanMeldInfo.canastaCount
      << ' ' << s.opponentMeldInfo.canastaCount << ' ' << s.memory.PlannedDiscardRank << s.memory.EndgameHold;
  return out.str();
}

// Mirroring to seat 1 must change the state, and mirroring back to seat 0 must give exactly the
// earlier string.
TEST(SelfPlayTable, MirroringTwiceRestoresTheTable) {
  SelfPlaySetup setup;
  SelfPlayTable table(setup, 3);
  table.DealHand();
  for (int i = 0; i < 12 && !table.HandOver(); ++i) table.PlayTurn();
  table.SeatAsOpponent(0);
  const std::string before = Describe(table.game().state);
  table.SeatAsOpponent(1);
  EXPECT_NE(Describe(table.game().state), before);
  table.SeatAsOpponent(0);
  EXPECT_EQ(Describe(table.game().state), before);
}

// Three deals in a row: the first drawer flips on the second deal and flips back on the third.
TEST(SelfPlayTable, TheSideToDrawFirstAlternates) {
  SelfPlaySetup setup;
  SelfPlayTable table(setup, 4);
  table.DealHand();
  const int first = table.SeatToMove();
  table.DealHand();
  EXPECT_EQ(table.SeatToMove(), 1 - first);
  table.DealHand();
  EXPECT_EQ(table.SeatToMove(), first);
}

// Four games from seed 20 must equal three games from seed 20 plus the single game with seed 23,
// so game i uses seed 20 + i and carries nothing over from earlier games.
TEST(SelfPlay, AGameReplaysAloneFromItsSeed) {
  SelfPlaySetup setup;
  setup.levels = {kExpert, kBeginner};
  const SelfPlaySummary four = PlaySelfPlay(setup, 4, 20);
  SelfPlaySummary first3 = PlaySelfPlay(setup, 3, 20);
  const SelfPlayGame alone = PlaySelfPlayGame(setup, 23);
  first3.Add(alone);
  EXPECT_EQ(first3.hands, four.hands);
  EXPECT_EQ(first3.totalSums, four.totalSums);
  EXPECT_EQ(first3.wins, four.wins);
}

// ---- meldora-cli selfplay ----------------------------------------------------

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun RunSelfPlay(const std::string& words) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSelfPlayCommand(Words(words), out, err);
  return {status, out.str(), err.str()};
}

// Returns the last line and ignores trailing newlines, e.g. "a\nb\n\n" gives "b"; text with no
// newline comes back whole.
std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Keys are checked as substrings of the last output line, not by parsing the JSON, so only their
// presence and the exact text of each fragment count.
TEST(SelfPlayCommand, JsonLineKeyedByLevelNames) {
  const CommandRun run = RunSelfPlay("--games 3 --levels expert,beginner --seed 5 --json");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string json = LastLine(run.out);
  for (const char* key :
       {"{\"games\":3,", "\"hands\":", "\"wins\":{\"expert\":", ",\"beginner\":", "\"draws\":",
        "\"averageTotals\":{\"expert\":", "\"violations\":0", "\"meldErrors\":", "\"handsPerSecond\":"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
}

// When both seats have the same level, the second gets a 2 suffix so the wins object keeps two
// keys.
TEST(SelfPlayCommand, TheSameLevelTwiceIsNumbered) {
  const CommandRun run = RunSelfPlay("--games 1 --levels advanced,advanced --seed 5 --rules hoyle --json");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(LastLine(run.out).find("\"wins\":{\"advanced\":"), std::string::npos);
  EXPECT_NE(LastLine(run.out).find(",\"advanced2\":"), std::string::npos);
}

// The comparison stops at the first " hands in ", so whatever follows it may differ between the
// two runs.
TEST(SelfPlayCommand, TheSameSeedGivesTheSameGames) {
  const std::string args = "--games 2 --levels expert,advanced --seed 9 --rules canastasToGoOut=2,cardsPerDraw=2";
  const CommandRun a = RunSelfPlay(args);
  const CommandRun b = RunSelfPlay(args);
  EXPECT_EQ(a.out.substr(0, a.out.find(" hands in ")), b.out.substr(0, b.out.find(" hands in ")));
}

// Each case is missing a required option or has a bad value: zero games, a single level, an
// unknown level, canastasToGoOut=3, an unknown rule, aggression 101, a non-numeric count or a seed
// with no value. Each must exit with status 2 and print usage on the error stream.
TEST(SelfPlayCommand, BadUsage) {
  for (const char* args :
       {"", "--games 3", "--levels expert,beginner", "--games 0 --levels expert,beginner", "--games 3 --levels expert",
        "--games 3 --levels expert,master", "--games 3 --levels expert,beginner --rules canastasToGoOut=3",
        "--games 3 --levels expert,beginner --rules nonsense=1", "--games 3 --levels expert,beginner --aggression 101",
        "--games x --levels expert,beginner", "--games 3 --levels expert,beginner --seed"}) {
    const CommandRun run = RunSelfPlay(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage: meldora-cli selfplay"), std::string::npos) << args;
  }
}

// ---- A human plays a whole game through the driver ------------------------------

class WholeGame : public ::testing::TestWithParam<int> {};

// The human draws, never melds and discards its first card; at the exhausted
// stock it ends the hand, or takes the forced top card.
TEST_P(WholeGame, AgainstTheComputer) {
  // Fixed seed 11; the options turn off delays and turn display so the loop runs at full speed.
  Table t(11);
  t.Run("option delayMs=0 showTurns=0\nopponent " + LevelName(GetParam()) + "\nnew");
  GameState& s = t.s();
  bool gameOver = false;
  // The 20000-step cap ends the loop if the game never finishes, and then the final check fails
  // instead of the test hanging.
  for (int step = 0; step < 20000 && !gameOver; ++step) {
    std::string command;
    if (s.hasDrawn)
      command = "discard " + CardText(s.humanHand.cards[0]);
    else if (!s.stockExhausted)
      command = "draw";
    else
      command = IsForced(s, kHuman) ? "take" : "end-hand";
    const LineResult result = t.Try(command);
    ASSERT_EQ(result.status, LineStatus::Done) << command << ": " << result.message;
    // The end of the game is found only through the game-over text in the driver's output; after
    // every command, all 108 cards must still be accounted for.
    gameOver = t.TakeOutput().find("game-over ") != std::string::npos;
    ASSERT_EQ(CardsAccountedFor(s), 108);
  }
  EXPECT_TRUE(gameOver);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, WholeGame, ::testing::Values(kBeginner, kAdvanced, kExpert),
                         [](const auto& level) { return LevelName(level.param); });

}  // namespace
}  // namespace meldora::testing
