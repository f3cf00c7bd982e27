// The layout of the saved-game file, which other copies of the game read.
#include <deque>
#include <regex>

#include "core/savegame/saved_game_format.h"
#include "savegame_fixture.h"

namespace meldora::testing {
namespace {

// Splits at each CR LF and always keeps the piece after the last break, so text ending in a blank
// rather than a break still gives its last record: a, CR LF, then b and a blank gives a and b with
// its blank.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

// Draws the keys' v from a list, to see where each pile's key goes.
class ListedRandom : public Random {
 public:
  // Hands out the listed values in order, one per call of Below, each checked against the bound;
  // the writer draws one key per pile line, in file order.
  explicit ListedRandom(std::deque<int> values) : values_(std::move(values)) {}
  int Below(int n) override {
    const int v = values_.front();
    values_.pop_front();
    EXPECT_LT(v, n);
    return v;
  }

 private:
  std::deque<int> values_;
};

TEST(SavedGameLayout, OneRecordALineEachNumberFollowedByOneSpace) {
  Table t;
  // Written at table size 1, which the first line carries after the magic and the version.
  t.Run("option resolution=1");
  PlayIntoHand(t);
  GameState& s = t.s();
  Random random(3);
  const std::string text = WriteSavedGame(s, random);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 13u) << "first line, 8 more piles, 3 meld summaries, the turn state";
  EXPECT_EQ(lines[0].rfind("MeldoraSavedGame 415 1 ", 0), 0u);
  // Every break is CR LF: the first LF directly follows the first CR LF, and there are as many CR
  // as LF.
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "line breaks are CR LF";
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  EXPECT_EQ(text.back(), ' ') << "the turn state ends without a line break";
  // After the magic word on the first line, every line is integers each followed by exactly one
  // blank, with none leading.
  const std::regex numbersEachFollowedByASpace("(-?[0-9]+ )+");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string numbers = i == 0 ? lines[0].substr(std::string("MeldoraSavedGame ").size()) : lines[i];
    EXPECT_TRUE(std::regex_match(numbers, numbersEachFollowedByASpace)) << "line " << i << ": " << lines[i];
  }

  const auto fieldCount = [&](size_t line) { return Fields(lines[line]).size(); };
  // A pile is its key and its count, then nine numbers a card; the first line adds the magic,
  // version and table size, and the five long piles add an x and a y for each column origin.
  const auto cards = [](const CardPile& pile) { return 2 + 9 * size_t{pile.count}; };
  EXPECT_EQ(fieldCount(0), 3 + cards(s.stock));
  EXPECT_EQ(fieldCount(1), cards(s.opponentHand));
  EXPECT_EQ(fieldCount(2), cards(s.discardPile));
  EXPECT_EQ(fieldCount(3), cards(s.discardSnapshot));
  const CardPile* longPiles[] = {&s.opponentMelds, &s.humanHand, &s.humanMelds, &s.humanHandSnapshot,
                                 &s.humanMeldsSnapshot};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(fieldCount(4 + i), cards(*longPiles[i]) + 2 * kColumns) << "line " << 4 + i;
  // The three meld summaries take 27 numbers each and the turn state 17.
  for (size_t line = 9; line < 12; ++line) EXPECT_EQ(fieldCount(line), 27u) << "line " << line;
  EXPECT_EQ(fieldCount(12), 17u);
}

TEST(SavedGameLayout, CardsReadBackThroughThePilesKey) {
  Table t;
  PlayIntoHand(t);
  const CardPile& melds = t.s().humanMelds;
  // The seventh value goes to the seventh pile line, the human melds; 999 stands out among the
  // others so that line can be found.
  ListedRandom random({500, 501, 502, 503, 504, 505, 999, 507, 508});
  const std::vector<std::string> line = Fields(Lines(WriteSavedGame(t.s(), random))[6]);
  ASSERT_EQ(line[0], "999") << "the seventh pile's key";
  // The key a reader divides is the written number plus 399.
  const int key = 999 + 399;
  ASSERT_EQ(std::stoi(line[1]), melds.count);
  for (int i = 0; i < melds.count; ++i) {
    const Card& c = melds.cards[i];
    std::vector<int> n;
    for (int k = 0; k < 9; ++k) n.push_back(std::stoi(line[2 + 9 * i + k]));
    // A reader gets code + 1 and rank + 1 back from each quotient and remainder.
    EXPECT_EQ((key - n[7]) / n[0], c.code + 1);
    EXPECT_EQ((key - n[8]) / n[1], c.rank + 1);
    EXPECT_EQ(n[2], c.x);
    EXPECT_EQ(n[3], c.y);
    EXPECT_EQ(n[4], c.points);
    EXPECT_EQ(n[5], c.faceUp);
    EXPECT_EQ(n[6], c.deck);
  }
}

TEST(SavedGameLayout, EmptyPilesKeepTheirKeyCountAndColumnOrigins) {
  Table t;
  PlayIntoHand(t);
  // A copy, so emptying piles leaves the table's own game alone.
  GameState s = t.s();
  s.discardPile.count = 0;
  s.opponentMelds.count = 0;
  Random random(5);
  const std::vector<std::string> lines = Lines(WriteSavedGame(s, random));
  // An empty short pile is only its key, up to three digits, and a count of 0.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("[0-9]{1,3} 0 "))) << lines[2];
  const std::vector<std::string> longPile = Fields(lines[4]);
  // An empty long pile still writes all its column origins after the zero count.
  ASSERT_EQ(longPile.size(), 2 + 2 * size_t{kColumns});
  EXPECT_EQ(longPile[1], "0");
  for (int c = 0; c < kColumns; ++c) {
    EXPECT_EQ(longPile[2 + 2 * c], std::to_string(s.opponentMelds.columns[c].x));
    EXPECT_EQ(longPile[3 + 2 * c], std::to_string(s.opponentMelds.columns[c].y));
  }
}

// Loads a saved game's text into another table and tells what came back.
std::string LoadedContent(const std::string& text) {
  // A fresh table with a game dealt of its own, so the content returned can only come from the
  // load.
  Table other(9);
  other.DealHand({});
  EXPECT_TRUE(LoadSavedGameText(other.game(), SaveContext{}, text));
  return SavedContent(other.s());
}

TEST(SavedGameLayout, KeysAtBothEndsReadBack) {
  // The lowest and highest values for every pile at once, so the key runs from 399 to 1398.
  for (int v : {0, 999}) {
    Table t;
    PlayIntoHand(t);
    ListedRandom random(std::deque<int>(9, v));
    EXPECT_EQ(LoadedContent(WriteSavedGame(t.s(), random)), SavedContent(t.s())) << "v = " << v;
  }
}

TEST(SavedGameLayout, AnyRunOfSpacesAndLineBreaksSeparates) {
  Table t;
  PlayIntoHand(t);
  Random random(1);
  // Every blank becomes blank, CR LF, two blanks, LF, so the reader has to take any mix of blanks
  // and breaks as one separator.
  const std::string text = std::regex_replace(WriteSavedGame(t.s(), random), std::regex(" "), " \r\n  \n");
  EXPECT_EQ(LoadedContent(text), SavedContent(t.s()));
}

}  // namespace
}  // namespace meldora::testing
