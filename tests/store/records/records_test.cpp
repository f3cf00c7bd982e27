/*
 * Tests Records: ten-place high-score lists per level and kind, player names asked through a Host,
 * players stored as "name,wins,losses" lines under Player Names, and a match history.
 * RecordingHost feeds prepared answers and counts prompts and windows. The fixture fixes today and
 * now so stored dates compare exactly. Several tests run two Records over separate SettingsStore
 * objects on the same folders, in one process or in two at once through RunTogether. They check
 * that each copy merges what the other stored instead of writing over it.
 */
#include "store/records.h"

#include <array>

#include "core/rules/game_state.h"
#include "store/settings_store.h"

#include "store/settings/settings_fixture.h"
#include "support/faults.h"

namespace meldora {
namespace {

// Answers input boxes from a list and notes what the records asked of it.
class RecordingHost : public Host {
 public:
  std::vector<std::string> answers;
  int asked = 0;
  int windowsShown = 0;
  // Answers are used front first. Once the list is empty the proposal comes back unchanged, as if
  // the player accepted it.
  std::string InputBox(const std::string&, const std::string&, const std::string& proposal) override {
    ++asked;
    if (answers.empty()) return proposal;
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ShowHighScores(int, int, int) override { ++windowsShown; }
};

class RecordsTest : public testing_support::SettingsTest {
 protected:
  SettingsStore store = MakeSettingsStore();
  RecordingHost host;
  Records records{store, host};

  void SetUp() override {
    SettingsTest::SetUp();
    // Fixed texts, so list entries and history lines can be compared literally.
    records.today = [] { return std::string("12/12/26"); };
    records.now = [] { return std::string("12/12/26 21:00:00"); };
  }

  RecordsContext Context(int level = kExpert) {
    RecordsContext c;
    c.level = level;
    c.playerName = "Ann";
    c.opponentName = "Computer";
    return c;
  }
};

// Places count from 1, and 0 means not entered. A score equal to an entry goes below it, so 1000
// lands at place 2. 950 beats 900 and also lands at place 2. 150 only beats the last entry, 100,
// so it takes place 10, while 100 itself and 50 are not entered. An empty list takes any positive
// score at place 1.
TEST(HighScores, Placement) {
  HighScoreList list{};
  for (int i = 0; i < kPlaces; ++i) list[i].score = 1000 - 100 * i;  // 1000, 900, ... 100
  struct Case {
    int score;
    int place;
  };
  for (const Case& c : {Case{1200, 1}, Case{1000, 2}, Case{950, 2}, Case{150, 10}, Case{100, 0}, Case{50, 0}})
    EXPECT_EQ(HighScorePlace(list, c.score), c.place) << c.score;
  EXPECT_EQ(HighScorePlace(HighScoreList{}, 1), 1);
}

TEST_F(RecordsTest, EqualScoreGoesBelowAndTheTenthDropsOut) {
  RecordsContext c = Context();
  for (int score : {500, 400, 300, 300, 200, 100, 90, 80, 70, 60}) records.RecordHighScore(kHandScore, score, c);
  // The list is full with 60 last, so another 60 is not above the tenth place.
  EXPECT_EQ(records.RecordHighScore(kHandScore, 60, c), 0) << "equal to the tenth place: not entered";
  c.playerName = "Bob";
  // Bob's 300 goes below both stored 300s: 500, 400, 300, 300, then Bob at place 5. The last
  // entry, 60, drops out, leaving 70 tenth.
  EXPECT_EQ(records.RecordHighScore(kHandScore, 300, c), 5);
  const HighScoreList& list = records.handScores.levels[kExpert];
  EXPECT_EQ(list[4].name, "Bob");
  EXPECT_EQ(list[9].score, 70);
  Records reread(store, host);
  reread.Load();
  EXPECT_EQ(reread.handScores.levels[kExpert], list) << "the level's list is stored";
}

// The name is asked once for both kinds, and the answer is written back into c.playerName. The
// match score therefore goes in as "Zoe" without a second prompt, yet each entry still shows its
// window.
TEST_F(RecordsTest, NameIsAskedOncePerEndOfHandRun) {
  host.answers = {"Zoe"};
  RecordsContext c = Context();
  records.RecordHighScore(kHandScore, 250, c);
  records.RecordHighScore(kMatchScore, 1800, c);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(records.handScores.levels[kExpert][0].name, "Zoe");
  EXPECT_EQ(records.matchScores.levels[kExpert][0].name, "Zoe");
  EXPECT_EQ(c.playerName, "Zoe");
  EXPECT_EQ(host.windowsShown, 2);
}

// Outside network play a loss or 0 never enters. In a network match a loss of 300 enters as 300
// under the opponent's name.
TEST_F(RecordsTest, LossesOnlyInNetworkMatchesUnderTheOpponentsName) {
  RecordsContext c = Context();
  EXPECT_EQ(records.RecordHighScore(kHandScore, -300, c), 0);
  EXPECT_EQ(records.RecordHighScore(kHandScore, 0, c), 0);
  RecordsContext net = Context(kNetworkLevel);
  net.network = true;
  net.opponentName = "Hugo";
  EXPECT_EQ(records.RecordHighScore(kHandScore, -300, net), 1);
  EXPECT_EQ(records.handScores.levels[kNetworkLevel][0].name, "Hugo");
  EXPECT_EQ(records.handScores.levels[kNetworkLevel][0].score, 300);
  EXPECT_EQ(records.RecordHighScore(kHandScore, 0, net), 0) << "a tie never enters";
}

// With the option off the entry still goes in, under the context's player name, with no prompt and
// no window.
TEST_F(RecordsTest, WithoutTheOptionNothingIsAskedOrShown) {
  records.showHighscores = false;
  RecordsContext c = Context();
  EXPECT_EQ(records.RecordHighScore(kHandScore, 250, c), 1);
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(host.windowsShown, 0);
  EXPECT_EQ(records.handScores.levels[kExpert][0].name, "Ann");
}

// Clearing resets every entry and deletes the stored key, whose name joins the level and the kind.
TEST_F(RecordsTest, ClearingALevel) {
  RecordsContext c = Context();
  records.RecordHighScore(kMatchScore, 250, c);
  records.ClearHighScores(kMatchScore, kExpert);
  EXPECT_EQ(records.matchScores.levels[kExpert][0], HighScoreEntry{});
  EXPECT_FALSE(store.KeyExists("ExpertMatch"));
}

TEST(Players, ParsingStoredLines) {
  struct Case {
    const char* text;
    const char* name;
    int wins;
    int losses;
  };
  const Case cases[] = {
      {"Ann,3,2", "Ann", 3, 2},
      {"Ann,x,2", "Ann", 0, 0},  // wins not a number: both counters 0
      {"Ann,3,x", "Ann", 3, 0},  // only the losses: they are 0
      {"Ann", "Ann", 0, 0},
      {"Ann,3", "Ann", 3, 0},
  };
  for (const Case& c : cases) {
    const Player p = ParsePlayer(c.text);
    EXPECT_EQ(p.name, c.name) << c.text;
    EXPECT_EQ(p.record.wins, c.wins) << c.text;
    EXPECT_EQ(p.record.losses, c.losses) << c.text;
  }
}

TEST(Players, RatioText) {
  // 2 of 3 games is 66.7 percent, shown as "67"; with no games the ratio is "?".
  EXPECT_EQ(WinRatio(2, 1).RatioText(), "67");
  EXPECT_EQ(WinRatio(0, 0).RatioText(), "?");
  EXPECT_EQ(WinRatio(1, 7).RatioText(), "12");  // 12.5 rounds to even
  EXPECT_EQ(WinRatio(3, 5).RatioText(), "38");  // 37.5 rounds to even
}

// Load makes the first stored player the current one (index 0). A count goes to the current player
// when the first score is higher, so Bob's 0,4 becomes 1,4. SavePlayers stores the current player
// first while the list in memory keeps its order, so ResetPlayer(1) still means Bob.
TEST_F(RecordsTest, CurrentPlayerIsSavedFirst) {
  store.WriteValue("Player Names\\PlayerName1", std::string("Ann,1,1"));
  store.WriteValue("Player Names\\PlayerName2", std::string("Bob,0,4"));
  records.Load();
  ASSERT_EQ(records.players.size(), 2u);
  EXPECT_EQ(records.currentPlayer, 0);
  records.currentPlayer = 1;
  records.CountGameResult(5100, 3000);
  records.CountGameResult(3000, 3000);  // a draw counts for nobody
  records.SavePlayers();
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Bob,1,4");
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName2", ""), "Ann,1,1");
  records.ResetPlayer(1);
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Bob,0,0");
}

// A list that lost players leaves no stale entry behind, and the current
// player comes back first at the next start.
TEST_F(RecordsTest, StoredPlayerListReplacesTheOldOne) {
  store.WriteValue("Player Names\\PlayerName1", std::string("Ann,1,1"));
  store.WriteValue("Player Names\\PlayerName2", std::string("Bob,0,4"));
  store.WriteValue("Player Names\\PlayerName3", std::string("Cid,2,0"));
  records.Load();
  // The edited list drops Ann, and its current player, Cid at index 1, is stored first. The old
  // third line is removed, and an empty list with -1 leaves no players at all.
  const std::vector<Player> edited(records.players.begin() + 1, records.players.end());
  store.Update([&](TreeUpdate& update) { WriteStoredPlayers(update, edited, 1); });
  records.Load();
  ASSERT_EQ(records.players.size(), 2u);
  EXPECT_EQ(records.players[0].name, "Cid");
  EXPECT_EQ(records.players[1].name, "Bob");
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName3", "none"), "none");

  store.Update([&](TreeUpdate& update) { WriteStoredPlayers(update, {}, -1); });
  records.Load();
  EXPECT_TRUE(records.players.empty());
}

// Two copies of the game, each with the records it read at its start over the one store: what
// one copy enters is not written over by the other.
class TwoCopies : public RecordsTest {
 protected:
  // Both copies read the same two players at start. other shares today but not now.
  void SetUp() override {
    RecordsTest::SetUp();
    other.today = records.today;
    store.WriteValue("Player Names\\PlayerName1", std::string("Ann,3,1"));
    store.WriteValue("Player Names\\PlayerName2", std::string("Bob,0,2"));
    records.Load();
    other.Load();
  }
  SettingsStore otherStore = MakeSettingsStore();
  RecordingHost otherHost;
  Records other{otherStore, otherHost};
};

TEST_F(TwoCopies, EachKeepsTheOthersHighScores) {
  RecordsContext c = Context();
  // Each copy reads the stored list before placing. other still holds the list it loaded without
  // 700, yet its 650 is placed 2nd below records' 700, and its list afterwards shows both entries.
  EXPECT_EQ(records.RecordHighScore(kHandScore, 700, c), 1);
  RecordsContext d = Context();
  d.playerName = "Bob";
  EXPECT_EQ(other.RecordHighScore(kHandScore, 650, d), 2) << "below the other copy's 700";
  Records reread(store, host);
  reread.Load();
  const HighScoreList& list = reread.handScores.levels[kExpert];
  EXPECT_EQ(list[0], (HighScoreEntry{700, "12/12/26", "Ann"}));
  EXPECT_EQ(list[1], (HighScoreEntry{650, "12/12/26", "Bob"}));
  EXPECT_EQ(other.handScores.levels[kExpert], list) << "the window shows both";
  EXPECT_EQ(host.windowsShown + otherHost.windowsShown, 2);
}

// Ann starts at 3,1. records counts a win and saves 4,1. other saves one win on top of that (5,1),
// then a loss (5,2). So a save adds what was counted since the last save to the stored numbers
// rather than writing the copy's totals. After the reset, other's next win gives 1,0, so its
// earlier counts are not added again.
TEST_F(TwoCopies, EachKeepsTheOthersWinsAndLosses) {
  records.CountGameResult(5100, 3000);
  records.SavePlayers();
  other.CountGameResult(5100, 3000);
  other.SavePlayers();
  other.CountGameResult(3000, 5100);
  other.SavePlayers();
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Ann,5,2");
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName2", ""), "Bob,0,2");
  EXPECT_EQ(other.players[0].record.wins, 5) << "the copy shows what is stored";
  // A reset in one copy is a reset, whatever the other counted before.
  records.ResetPlayer(0);
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Ann,0,0");
  other.CountGameResult(5100, 3000);
  other.SavePlayers();
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Ann,1,0");
}

// A player another copy added stays, and comes after this copy's own.
TEST_F(TwoCopies, APlayerTheOtherCopyAddedStays) {
  // other stores Cid after its own list with Ann first. records then saves with Bob as current:
  // Bob first, Ann next, and Cid kept at the end.
  otherStore.Update([&](TreeUpdate& update) {
    std::vector<Player> list = other.players;
    list.push_back({"Cid", WinRatio(1, 0)});
    WriteStoredPlayers(update, list, 0);
  });
  records.currentPlayer = 1;
  records.CountGameResult(3000, 5100);
  records.SavePlayers();
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Bob,0,3");
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName2", ""), "Ann,3,1");
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName3", ""), "Cid,1,0");
  ASSERT_EQ(records.players.size(), 3u);
  EXPECT_EQ(records.players[0].name, "Ann") << "the players keep their places";
  EXPECT_EQ(records.players[2].name, "Cid");
}

TEST_F(RecordsTest, MatchHistoryKeepsTheNewestHundred) {
  // 101 games with scores 1 to 101, then a draw: 102 lines, newest first. Only 100 stay, so the
  // draw comes first and games 2 and 1 drop out, leaving game 3 last. Equal scores give the winner
  // text "Draw".
  for (int game = 1; game <= 101; ++game) records.AddMatchHistory(game, 0, "Ann", "Computer");
  records.AddMatchHistory(4000, 4000, "Ann", "Computer");
  const std::vector<std::string> lines = records.MatchHistory();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[0], "12/12/26 21:00:00: Ann - Computer: 4000 - 4000, winner: Draw");
  EXPECT_EQ(lines[1], "12/12/26 21:00:00: Ann - Computer: 101 - 0, winner: Ann");
  EXPECT_EQ(lines[99], "12/12/26 21:00:00: Ann - Computer: 3 - 0, winner: Ann");
}

// Two copies of the game running, each with its own records over the one store.
TEST_F(RecordsTest, MatchHistoryKeepsTheLinesOfTwoCopiesOfTheGame) {
  SettingsStore otherStore = MakeSettingsStore();
  RecordingHost otherHost;
  Records other{otherStore, otherHost};
  other.now = records.now;
  // With nothing stored the first line is empty; each copy reads the history before the other adds
  // to it.
  EXPECT_EQ(records.MatchHistory()[0], "") << "each copy has looked at the history";
  EXPECT_EQ(other.MatchHistory()[0], "");
  records.AddMatchHistory(1, 0, "Ann", "Computer");
  other.AddMatchHistory(2, 0, "Bob", "Computer");
  records.AddMatchHistory(3, 0, "Ann", "Computer");
  const std::vector<std::string> lines = records.MatchHistory();
  // The lines of both copies come back interleaved, newest first, and both copies read the same
  // list.
  EXPECT_EQ(lines[0], "12/12/26 21:00:00: Ann - Computer: 3 - 0, winner: Ann");
  EXPECT_EQ(lines[1], "12/12/26 21:00:00: Bob - Computer: 2 - 0, winner: Bob");
  EXPECT_EQ(lines[2], "12/12/26 21:00:00: Ann - Computer: 1 - 0, winner: Ann");
  EXPECT_EQ(other.MatchHistory(), lines);
}

constexpr int kGamesPerCopy = 10;

// Two processes that read the records at their start and then finish games at the same moment:
// every win and every high score of both is kept.
TEST_F(RecordsTest, WinsAndHighScoresOfTwoProcessesAtOnce) {
  store.WriteValue("Player Names\\PlayerName1", std::string("Ann,3,1"));
  // Each forked copy loads Ann as its only, current player and counts 10 wins, so the stored 3
  // wins become 3 + 20 = 23. Copy 0 enters 1000, 980, ... and copy 1 enters 990, 970, .... The top
  // ten are 1000 down to 910, with Ann at even places.
  const std::vector<int> statuses = testing_support::RunTogether(2, [&](int copy) {
    SettingsStore copyStore = MakeSettingsStore();
    Host copyHost;
    Records copyRecords{copyStore, copyHost};
    copyRecords.today = [] { return std::string("today"); };
    copyRecords.showHighscores = false;
    copyRecords.Load();
    for (int game = 0; game < kGamesPerCopy; ++game) {
      RecordsContext c;
      c.level = kExpert;
      c.playerName = copy == 0 ? "Ann" : "Bob";
      // The copies' scores interleave: 1000 and 990, 980 and 970, ...
      copyRecords.RecordHighScore(kMatchScore, 1000 - 10 * (2 * game + copy), c);
      copyRecords.CountGameResult(5000, 3000);
      copyRecords.SavePlayers();
    }
    return 0;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << "a copy failed";
  EXPECT_EQ(store.ReadString("Player Names\\PlayerName1", ""), "Ann,23,1");
  records.Load();
  for (int place = 0; place < kPlaces; ++place)
    EXPECT_EQ(records.matchScores.levels[kExpert][place],
              (HighScoreEntry{1000 - 10 * place, "today", place % 2 == 0 ? "Ann" : "Bob"}))
        << "place " << place + 1;
}

// Two processes adding games at the same moment: every line is kept, each copy's in its order.
TEST_F(RecordsTest, MatchHistoryOfTwoProcessesAtOnceLosesNoLine) {
  const std::array<std::string, 2> players = {"Ann", "Bob"};
  const std::vector<int> statuses = testing_support::RunTogether(2, [&](int copy) {
    SettingsStore copyStore = MakeSettingsStore();
    Host copyHost;
    Records copyRecords{copyStore, copyHost};
    copyRecords.now = [] { return std::string("now"); };
    for (int game = 1; game <= kGamesPerCopy; ++game) copyRecords.AddMatchHistory(game, 0, players[copy], "Computer");
    return 0;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << "a copy failed";
  const std::vector<std::string> lines = records.MatchHistory();
  // Every line starts with the fixed "now" text and the player. Newest first, so own[0] is game 10
  // and own[9] is game 1.
  for (const std::string& player : players) {
    std::vector<std::string> own;
    for (const std::string& line : lines)
      if (line.starts_with("now: " + player)) own.push_back(line);
    ASSERT_EQ(own.size(), static_cast<size_t>(kGamesPerCopy)) << player;
    for (int game = kGamesPerCopy; game >= 1; --game)
      EXPECT_EQ(own[kGamesPerCopy - game], "now: " + player + " - Computer: " + std::to_string(game) +
                                               " - 0, winner: " + player);
  }
}

}  // namespace
}  // namespace meldora
