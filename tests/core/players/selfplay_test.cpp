// Whole games between the computer levels: every card and every score stays
// in order, the two seats stay apart, and a game replays alone from its seed.
#include "core/players/selfplay.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <sstream>

#include "position.h"
#include "selfplay_command.h"
#include "table_fixture.h"

namespace meldora::testing {
namespace {

#ifdef MELDORA_SLOW_BUILD
// Slow builds shrink all three budgets. The counts bound the hands per invariant match (a quarter
// of that per rule mix), the number of random rule mixes, and the games per ladder pairing.
constexpr int kHandsPerMatch = 300;
constexpr int kRuleMixes = 12;
constexpr int kLadderGames = 60;
#else
// These are the full budgets: 2000 hands per match, 500 per rule mix, 24 mixes and 300 ladder
// games per pairing.
constexpr int kHandsPerMatch = 2000;
constexpr int kRuleMixes = 24;
constexpr int kLadderGames = 300;
#endif

// One parameter of the invariant suite: the level constants of seat 0 and seat 1, and whether
// HoyleRules replaces the setup's default rules.
struct Match {
  int first;
  int second;
  bool hoyle;
};

// Joins the two level names with an underscore and adds "_hoyle" under Hoyle rules, so every
// instance gets its own readable test name.
std::string MatchName(const ::testing::TestParamInfo<Match>& info) {
  return LevelName(info.param.first) + "_" + LevelName(info.param.second) + (info.param.hoyle ? "_hoyle" : "");
}

// Without Hoyle, setup.rules keeps whatever SelfPlaySetup gives by default.
SelfPlaySetup SetupFor(const Match& m) {
  SelfPlaySetup setup;
  setup.levels = {m.first, m.second};
  if (m.hoyle) setup.rules = HoyleRules();
  return setup;
}

class SelfPlayInvariants : public ::testing::TestWithParam<Match> {};

// Each instance plays whole games until the hand budget is reached, then expects no rule violation
// and that every game ran to its end.
TEST_P(SelfPlayInvariants, NoViolationInThousandsOfHands) {
  const SelfPlaySetup setup = SetupFor(GetParam());
  SelfPlaySummary summary;
  // Seeds run 1, 2, 3 and on with no upper bound. The loop stops on hands, not games, and a whole
  // game is added each time, so the final count can pass kHandsPerMatch.
  for (std::uint64_t seed = 1; summary.hands < kHandsPerMatch; ++seed) summary.Add(PlaySelfPlayGame(setup, seed));
  std::string notes;
  // All notes are joined one per line, so a failure prints every violation and not just a count.
  for (const std::string& note : summary.violationNotes) notes += note + "\n";
  EXPECT_EQ(summary.violations, 0) << notes;
  // A game cut off before its end counts in games but not in finishedGames, so any such game fails
  // here.
  EXPECT_EQ(summary.finishedGames, summary.games);
}

// Every pair of levels, and each level against the plain human.
std::vector<Match> AllMatches() {
  // The outer loop plays the whole set once under the default rules and once under Hoyle rules.
  std::vector<Match> matches;
  // Any a <= b keeps one order of each pair of levels plus each level against itself. b ==
  // kPlainHuman keeps every level against the plain human, whatever its value. The int{} casts
  // give the braced list the single element type int, so kPlainHuman fits beside them.
  for (bool hoyle : {false, true})
    for (int a : {kBeginner, kAdvanced, kExpert})
      for (int b : {int{kBeginner}, int{kAdvanced}, int{kExpert}, kPlainHuman})
        if (a <= b || b == kPlainHuman) matches.push_back({a, b, hoyle});
  return matches;
}

// MatchName builds each instance's name from its levels and rule set.
INSTANTIATE_TEST_SUITE_P(Levels, SelfPlayInvariants, ::testing::ValuesIn(AllMatches()), MatchName);

// Rule sets drawn at random, each played by a pair of levels or a level against
// the plain human, in turn.
TEST(SelfPlayInvariants, NoViolationUnderRandomRuleMixes) {
  // The nine pairs are the same matches AllMatches builds for one rule set.
  const std::array<std::array<int, 2>, 9> pairs = {{{kBeginner, kBeginner},
                                                    {kBeginner, kAdvanced},
                                                    {kBeginner, kExpert},
                                                    {kAdvanced, kAdvanced},
                                                    {kAdvanced, kExpert},
                                                    {kExpert, kExpert},
                                                    {kBeginner, kPlainHuman},
                                                    {kAdvanced, kPlainHuman},
                                                    {kExpert, kPlainHuman}}};
  // A fixed seed gives the same rule mixes on every run, so a failing mix can be found again.
  Random draw(2024);
  for (int mix = 0; mix < kRuleMixes; ++mix) {
    SelfPlaySetup setup;
    // Every rule field gets a fresh draw. Count fields get 1 added to it, so they start at 1 while
    // flags start at 0.
    for (const RuleField& field : RuleFields()) SetRule(setup.rules, field, field.isCount ? 1 + draw.Below(2) : draw.Below(2));
    // The mix number modulo 9 cycles through the pairs. With 24 mixes the first six pairs play
    // three times and the rest twice; with 12, the first three pairs play twice.
    setup.levels = pairs[static_cast<size_t>(mix) % pairs.size()];
    // Below(101) stays inside the range the command accepts; BadUsage shows that --aggression 101
    // is refused.
    setup.aggression = draw.Below(101);
    SelfPlaySummary summary;
    // A quarter of the hand budget per mix: 500 hands, or 75 in a slow build.
    for (std::uint64_t seed = 1; summary.hands < kHandsPerMatch / 4; ++seed) summary.Add(PlaySelfPlayGame(setup, seed));
    std::string notes;
    for (const std::string& note : summary.violationNotes) notes += note + "\n";
    // EncodeRules in the message shows which drawn rule set broke.
    EXPECT_EQ(summary.violations, 0) << "mix " << mix << " (" << EncodeRules(setup.rules) << "):\n" << notes;
  }
}

// Beats the level below in at least 60% of the games, whatever rules are in force.
TEST(SelfPlayLadder, EachLevelBeatsTheOneBelow) {
  // Each stronger level plays the one below it under both the default and Hoyle rules.
  for (bool hoyle : {false, true}) {
    for (const auto& [upper, lower] : {std::pair{kAdvanced, kBeginner}, std::pair{kExpert, kAdvanced}}) {
      SelfPlaySetup setup = SetupFor({upper, lower, hoyle});
      // AGameReplaysAloneFromItsSeed shows the last argument is the first seed, so these games use
      // seeds 1 to kLadderGames.
      const SelfPlaySummary summary = PlaySelfPlay(setup, kLadderGames, 1);
      // This is 60% in integers: seat 0, the upper level, needs wins[0] / finishedGames >= 0.6.
      // With 300 finished games that means at least 180 wins. Draws count against the upper level.
      EXPECT_GE(summary.wins[0] * 10, summary.finishedGames * 6)
          << LevelName(upper) << " against " << LevelName(lower) << (hoyle ? " (Hoyle)" : "") << ": " << summary.wins[0]
          << " of " << summary.finishedGames;
    }
  }
}

// ---- The referee -----------------------------------------------------------------

// One computer turn played by hand on a position, with the referee watching.
struct RefereeCase {
  // Becomes the test's printed description and, through the name generator, its test name.
  const char* what;
  Position position;
  // A plain function pointer, so each case can pass a lambda without captures or a named helper
  // such as Draw.
  void (*move)(Game&);
  const char* broken;  // the start of the first rule reported broken; empty for none
};

// Lets gtest print a failing case by its description.
void PrintTo(const RefereeCase& c, std::ostream* os) { *os << c.what; }

// Returns the index of the first card in the computer's hand with this short name, or -1. Cases
// such as "3S 3C 3S/1" lay "3S" twice, so the name matches either deck.
int InHand(const GameState& s, const char* name) {
  for (int i = 0; i < s.opponentHand.count; ++i)
    if (CardShortName(s.opponentHand.cards[i].code) == name) return i;
  return -1;
}
// Moves the stock's top card into the computer's hand, one draw as the referee counts it.
void Draw(Game& g) { AddToComputerHand(g, PopCard(g.state.stock), false); }
void Lay(Game& g, const char* name) { LayFromComputerHand(g, InHand(g.state, name)); }
void Discard(Game& g, const char* name) { DiscardFromOpponent(g, RemoveFromComputerHand(g, InHand(g.state, name))); }
// Lays the pile's top card onto the computer's melds at its own rank, without taking the rest of
// the pile.
void TakeTopCardAlone(Game& g) {
  const Card top = PopCard(g.state.discardPile);
  LayOnOpponentMelds(g, top, top.rank);
}

class RefereeTest : public ::testing::TestWithParam<RefereeCase> {};

// The referee plays one turn on the table and names the first rule broken.
void ExpectTurnBreaks(PositionTable& t, TurnReferee& referee, void (*move)(Game&), const std::string& broken) {
  referee.StartTurn(t.s());
  move(t.g());
  referee.EndTurn(t.s());
  const std::vector<std::string> breaks = referee.TakeBreaks();
  if (broken.empty()) {
    // The streamed message is only evaluated when the expectation fails, so front() is reached
    // only when breaks is non-empty.
    EXPECT_TRUE(breaks.empty()) << breaks.front();
  } else {
    // The ASSERT stops the test before breaks[0] is read from an empty vector.
    ASSERT_FALSE(breaks.empty());
    // rfind(broken, 0) == 0 holds exactly when breaks[0] begins with broken, so only a prefix of
    // the message has to match.
    EXPECT_EQ(breaks[0].rfind(broken, 0), 0u) << breaks[0];
  }
}

TEST_P(RefereeTest, NamesTheRuleATurnBreaks) {
  PositionTable t(GetParam().position);
  TurnReferee referee;
  // The hook tells the referee the moment the rest of the pile is taken, which is what the two
  // pile cases below judge.
  t.host.restOfPileTaken = [&] { referee.RestOfPileTaken(t.s()); };
  ExpectTurnBreaks(t, referee, GetParam().move, GetParam().broken);
}

// Seven natural queens, enough for a canasta, so most cases judge a rule other than the canastas
// needed to go out.
constexpr const char* kCanasta = "QS QH QD QS/1 QH/1 QD/1 QC";

INSTANTIATE_TEST_SUITE_P(
    Turns, RefereeTest,
    ::testing::Values(
        RefereeCase{"a sound first meld",
                    {.hand = "KS KH KC AS AH AC 5D", .pile = "4C", .next = "9S"},
                    [](Game& g) {
                      Draw(g);
                      for (const char* card : {"KS", "KH", "KC", "AS", "AH", "AC"}) Lay(g, card);
                      Discard(g, "5D");
                    },
                    ""},
        RefereeCase{"a first meld short of the minimum",
                    {.hand = "KS KH KC 5D 6D", .pile = "4C", .next = "9S"},
                    [](Game& g) {
                      // Three kings make 30 points against a 50-point minimum, as the expected
                      // message says.
                      Draw(g);
                      for (const char* card : {"KS", "KH", "KC"}) Lay(g, card);
                      Discard(g, "5D");
                    },
                    "left a table the human could not discard from: your first meld must be at least 50 points "
                    "(currently 30 points)"},
        RefereeCase{"more wild cards than natural cards",
                    {.hand = "9S 9H JK JK 2C 5D 6D", .melds = kCanasta, .pile = "4C", .next = "7S"},
                    [](Game& g) {
                      Draw(g);
                      for (const char* card : {"9S", "9H"}) Lay(g, card);
                      // Rank index 8 is the nines, as the turn tests' meld[8] also shows. Two
                      // natural nines with three wild cards break the wild-card limit.
                      for (int i = 0; i < 3; ++i) AddWildToMeld(g, 8);
                      Discard(g, "5D");
                    },
                    "left a table the human could not discard from: there are too many wildcards"},
        RefereeCase{"black threes while cards stay in hand",
                    {.hand = "3S 3C 3S/1 5D 6D", .melds = kCanasta, .pile = "4C", .next = "7S"},
                    [](Game& g) {
                      Draw(g);
                      // Three black threes are laid while 6D stays in hand.
                      for (const char* card : {"3S", "3C", "3S"}) Lay(g, card);
                      Discard(g, "5D");
                    },
                    "left a table the human could not discard from: the Black Threes"},
        RefereeCase{"an empty hand without a canasta",
                    {.hand = "QS QH QD", .melds = "KS KH KC", .pile = "4C", .next = "5D"},
                    [](Game& g) {
                      // Laying the queens and discarding 5D empties the hand with only the kings
                      // melded.
                      Draw(g);
                      for (const char* card : {"QS", "QH", "QD"}) Lay(g, card);
                      Discard(g, "5D");
                    },
                    "emptied its hand without the canastas"},
        RefereeCase{"no discard", {.hand = "5D 6D", .melds = kCanasta, .pile = "4C", .next = "7S"}, Draw,
                    "ended its turn without a discard"},
        RefereeCase{"a card more than a draw takes",
                    {.hand = "5D 6D", .melds = kCanasta, .pile = "4C", .next = "7S 8S"},
                    [](Game& g) {
                      // With "7S 8S" next, two plain draws exceed the single card a draw takes.
                      Draw(g);
                      Draw(g);
                      Discard(g, "5D");
                    },
                    "drew 2 cards where a draw takes 1"},
        RefereeCase{"a red three kept in hand",
                    {.hand = "5D 6D", .melds = kCanasta, .pile = "4C", .next = "3H 8S"},
                    [](Game& g) {
                      // The same two draws, but the first brings the red three. The first break
                      // named is the red three left in hand, not the draw count.
                      Draw(g);
                      Draw(g);
                      Discard(g, "5D");
                    },
                    "kept a red three in its hand"},
        RefereeCase{"a wild-card canasta the rules forbid",
                    {.hand = "JK JK 2C 2D 2H 2S JK 5D 6D",
                     .melds = kCanasta,
                     .pile = "4C",
                     .next = "7S",
                     .rules = [] {
                       RuleSettings r;
                       // This case differs from the rest only in this setting.
                       r.wildcardCanastaAllowed = false;
                       return r;
                     }()},
                    [](Game& g) {
                      Draw(g);
                      for (const char* card : {"JK", "JK", "2C", "2D", "2H", "2S", "JK"})
                        LayOnOpponentMelds(g, RemoveFromComputerHand(g, InHand(g.state, card)), kWildColumn);
                      Discard(g, "5D");
                    },
                    "laid a wild-card canasta the rules do not allow"},
        RefereeCase{"the rest of the pile before the top card is matched",
                    {.hand = "9S 9H 5D 6D", .melds = "KS KH KC", .pile = "4C 9C"},
                    [](Game& g) {
                      // The nine from the pile sits alone because the hand's 9S and 9H are never
                      // laid, and the rest of the pile is then taken.
                      TakeTopCardAlone(g);
                      g.host.OpponentTakesRestOfPile();
                      AddToComputerHand(g, PopCard(g.state.discardPile), false);
                      Discard(g, "5D");
                    },
                    "took the rest of the pile before matching its top card"},
        RefereeCase{"a frozen pile without a natural pair",
                    {.hand = "9S JK 5D 6D", .melds = "KS KH KC", .pile = "4C 9C", .frozen = true},
                    [](Game& g) {
                      // On a frozen pile the top nine is matched by one natural nine and a wild
                      // card, not by a natural pair.
                      TakeTopCardAlone(g);
                      Lay(g, "9S");
                      AddWildToMeld(g, 8);
                      g.host.OpponentTakesRestOfPile();
                      AddToComputerHand(g, PopCard(g.state.discardPile), false);
                      Discard(g, "5D");
                    },
                    "took a pile the human could not take"}),
    [](const ::testing::TestParamInfo<RefereeCase>& param) {
      std::string name;
      // gtest accepts only letters, digits and underscores in names, so "a wild-card canasta the
      // rules forbid" becomes "a_wild_card_canasta_the_rules_forbid".
      for (const char c : std::string(param.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Two turns with one referee: the second leaves the table the first left,
// which the referee judged then, as it was or held to other terms.
struct RejudgedCase {
  // Like RefereeCase, but with a move and an expected break prefix for each of two turns; an empty
  // prefix means no break is expected.
  const char* what;
  Position position;
  void (*first)(Game&);
  void (*second)(Game&);
  const char* firstBroken;
  const char* secondBroken;
};

void PrintTo(const RejudgedCase& c, std::ostream* os) { *os << c.what; }

class RefereeAgainTest : public ::testing::TestWithParam<RejudgedCase> {};

// One referee judges both turns on the same table, and here no rest-of-pile hook is set.
TEST_P(RefereeAgainTest, JudgesATableSeenBeforeAsItLies) {
  PositionTable t(GetParam().position);
  TurnReferee referee;
  ExpectTurnBreaks(t, referee, GetParam().first, GetParam().firstBroken);
  ExpectTurnBreaks(t, referee, GetParam().second, GetParam().secondBroken);
}

// The second turn leaves the melds alone, so its verdict rests on the table the first turn left.
void DrawAndDiscard6D(Game& g) {
  Draw(g);
  Discard(g, "6D");
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RefereeAgainTest,
    ::testing::Values(
        RejudgedCase{"a short first meld left as it was",
                     {.hand = "KS KH KC 5D 6D", .pile = "4C", .next = "9S 8S"},
                     [](Game& g) {
                       // The short meld is reported after the first turn and again after the
                       // second. The longer second prefix pins the same 50-point minimum.
                       Draw(g);
                       for (const char* card : {"KS", "KH", "KC"}) Lay(g, card);
                       Discard(g, "5D");
                     },
                     DrawAndDiscard6D, "left a table the human could not discard from: your first meld",
                     "left a table the human could not discard from: your first meld must be at least 50"},
        RejudgedCase{"a first meld held to a higher minimum",
                     {.hand = "KS KH KC AS AH AC 5D 6D", .pile = "4C", .next = "9S 8S"},
                     [](Game& g) {
                       Draw(g);
                       for (const char* card : {"KS", "KH", "KC", "AS", "AH", "AC"}) Lay(g, card);
                       Discard(g, "5D");
                       // The first meld passes the referee's first check. Raising the computer's
                       // total afterwards puts the table under a 120-point minimum, and the second
                       // turn is judged by it.
                       g.state.opponentTotal = 3000;
                     },
                     DrawAndDiscard6D, "",
                     "left a table the human could not discard from: your first meld must be at least 120"},
        RejudgedCase{"a melded card moved to another column",
                     {.hand = "5D 6D", .melds = kCanasta, .pile = "4C", .next = "9S 8S"},
                     [](Game& g) {
                       Draw(g);
                       Discard(g, "5D");
                     },
                     [](Game& g) {
                       // Moving a queen of the canasta to the fours' column leaves a table the
                       // referee rejects after a first turn it found clean.
                       g.state.opponentMelds.cards[0].x = g.state.geometry.ColumnX(kRankFour);
                       DrawAndDiscard6D(g);
                     },
                     "", "left a table the human could not discard from: "}),
    [](const ::testing::TestParamInfo<RejudgedCase>& param) {
      std::string name;
      for (const char c : std::string(param.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Each side's knowledge of the other's hand: what it took with the pile and still holds.
TEST(SelfPlayTable, KnownCardsAreInTheOtherSidesHand) {
  // Under default setups, seeds 1 to 10 play to the end, checking after each turn that each side's
  // known cards are still in the other side's hand.
  SelfPlaySetup setup;
  int turnsWithKnownCards = 0;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    SelfPlayTable table(setup, seed);
    while (!table.GameOver()) {
      table.DealHand();
      // kMaxTurnsPerHand ends a hand that drags on, so the loop always finishes.
      while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) {
        table.PlayTurn();
        // The check runs only while the hand goes on.
        if (table.HandOver()) break;
        for (int seat : {0, 1}) {
          const CardPile& known = table.KnownBy(seat);
          // Turns with a non-empty known pile are counted, so the test cannot pass without ever
          // seeing a known card.
          turnsWithKnownCards += known.Empty() ? 0 : 1;
          // The check is per rank: the other hand must hold at least as many cards of that rank as
          // the known pile lists.
          for (const Card& c : known)
            ASSERT_GE(CountRank(table.HandOf(1 - seat), c.rank), CountRank(known, c.rank))
                << "seed " << seed << ": " << CardShortName(c.code);
        }
      }
    }
  }
  EXPECT_GT(turnsWithKnownCards, 0);
}

// Writes the state the mirror must keep as one string: every card with its deck in five piles, the
// totals, meld points, canasta counts and two memory fields.
std::string Describe(GameState& s) {
  std::ostringstream out;
  for (const CardPile* pile : {&s.humanHand, &s.opponentHand, &s.humanMelds, &s.opponentMelds, &s.knownHumanCards})
    for (const Card& c : *pile) out << CardShortName(c.code) << '/' << int(c.deck) << ' ';
  out << s.humanTotal << ' ' << s.opponentTotal << ' ' << s.opponentMeldPoints << ' ' << s.humanMeldInfo.canastaCount
      << ' ' << s.opponentMeldInfo.canastaCount << ' ' << s.memory.PlannedDiscardRank << s.memory.EndgameHold;
  return out.str();
}

TEST(SelfPlayTable, MirroringTwiceRestoresTheTable) {
  SelfPlaySetup setup;
  SelfPlayTable table(setup, 3);
  table.DealHand();
  // Up to twelve turns give the piles and memory some content before mirroring.
  for (int i = 0; i < 12 && !table.HandOver(); ++i) table.PlayTurn();
  table.SeatAsOpponent(0);
  const std::string before = Describe(table.game().state);
  table.SeatAsOpponent(1);
  // Seating the other side must change the state, or the round trip would prove nothing.
  EXPECT_NE(Describe(table.game().state), before);
  table.SeatAsOpponent(0);
  EXPECT_EQ(Describe(table.game().state), before);
}

TEST(SelfPlayTable, TheSideToDrawFirstAlternates) {
  SelfPlaySetup setup;
  SelfPlayTable table(setup, 4);
  table.DealHand();
  // Each DealHand starts a hand, and the seat to move first switches from one hand to the next.
  const int first = table.SeatToMove();
  table.DealHand();
  EXPECT_EQ(table.SeatToMove(), 1 - first);
  table.DealHand();
  EXPECT_EQ(table.SeatToMove(), first);
}

TEST(SelfPlay, AGameReplaysAloneFromItsSeed) {
  SelfPlaySetup setup;
  setup.levels = {kExpert, kBeginner};
  // Four games from seed 20 use seeds 20 to 23. Three games from seed 20 plus seed 23 alone must
  // add up the same, so a game depends only on its own seed.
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
  // Exit status and the two streams of one command run.
  int status;
  std::string out;
  std::string err;
};

CommandRun RunSelfPlay(const std::string& words) {
  std::ostringstream out;
  std::ostringstream err;
  // Words splits the argument text, and both streams are captured in memory instead of going to
  // the console.
  const int status = RunSelfPlayCommand(Words(words), out, err);
  return {status, out.str(), err.str()};
}

// Returns the last non-empty line without its newline. For "a\nb\n\n", end is 2 and start is 1,
// giving "b"; with no newline at all, start is npos and the text from 0 is returned.
std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(SelfPlayCommand, JsonLineKeyedByLevelNames) {
  // The JSON summary is the last line of output, keyed by level names.
  const CommandRun run = RunSelfPlay("--games 3 --levels expert,beginner --seed 5 --json");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string json = LastLine(run.out);
  // Only these fragments are checked, so key order and values outside them may change.
  for (const char* key :
       {"{\"games\":3,", "\"hands\":", "\"wins\":{\"expert\":", ",\"beginner\":", "\"draws\":",
        "\"averageTotals\":{\"expert\":", "\"violations\":0", "\"meldErrors\":", "\"handsPerSecond\":"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
}

TEST(SelfPlayCommand, TheSameLevelTwiceIsNumbered) {
  // With the same level in both seats, the second seat's key gets the suffix 2.
  const CommandRun run = RunSelfPlay("--games 1 --levels advanced,advanced --seed 5 --rules hoyle --json");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(LastLine(run.out).find("\"wins\":{\"advanced\":"), std::string::npos);
  EXPECT_NE(LastLine(run.out).find(",\"advanced2\":"), std::string::npos);
}

TEST(SelfPlayCommand, TheSameSeedGivesTheSameGames) {
  const std::string args = "--games 2 --levels expert,advanced --seed 9 --rules canastasToGoOut=2,cardsPerDraw=2";
  const CommandRun a = RunSelfPlay(args);
  const CommandRun b = RunSelfPlay(args);
  // Only the output before " hands in " is compared, so whatever follows that phrase may differ
  // between the two runs.
  EXPECT_EQ(a.out.substr(0, a.out.find(" hands in ")), b.out.substr(0, b.out.find(" hands in ")));
}

TEST(SelfPlayCommand, BadUsage) {
  // Missing options, zero games, one level, an unknown level or rule, an out-of-range count or
  // aggression, a non-number and a seed with no value must each exit with status 2 and print the
  // usage.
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
  Table t(11);
  // A zero delay and no shown turns keep the driver from pausing between moves.
  t.Run("option delayMs=0 showTurns=0\nopponent " + LevelName(GetParam()) + "\nnew");
  GameState& s = t.s();
  bool gameOver = false;
  // 20000 steps bound the loop, so a game that never ends fails instead of hanging.
  for (int step = 0; step < 20000 && !gameOver; ++step) {
    std::string command;
    // After drawing, the human discards its first card. Before drawing, it draws while the stock
    // lasts, then takes a forced pile or ends the hand.
    if (s.hasDrawn)
      command = "discard " + CardText(s.humanHand.cards[0]);
    else if (!s.stockExhausted)
      command = "draw";
    else
      command = IsForced(s, kHuman) ? "take" : "end-hand";
    const LineResult result = t.Try(command);
    ASSERT_EQ(result.status, LineStatus::Done) << command << ": " << result.message;
    // The game is over once the driver's output reports game-over.
    gameOver = t.TakeOutput().find("game-over ") != std::string::npos;
    // All 108 cards must be in some pile after every command.
    ASSERT_EQ(CardsAccountedFor(s), 108);
  }
  EXPECT_TRUE(gameOver);
}

// One whole game is played against each computer level, named by its level.
INSTANTIATE_TEST_SUITE_P(EveryLevel, WholeGame, ::testing::Values(kBeginner, kAdvanced, kExpert),
                         [](const auto& level) { return LevelName(level.param); });

}  // namespace
}  // namespace meldora::testing
