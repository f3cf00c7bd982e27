/*
 * Checks TBrkApart, which cuts BaseString at each BreakString into StringList with Split and glues
 * StringList back into BaseString with Join, and checks the free EqualIgnoringCase. Each case sets
 * the public fields and then calls one method, so those fields are its whole input. The output
 * field is seeded with "left over" first, which shows that each method replaces its output rather
 * than adding to it. AllowEmptyString decides whether empty pieces are kept, and CaseSensitive
 * decides whether the break must match case.
 */
#include "store/brkapart.h"

#include <gtest/gtest.h>

namespace meldora {
namespace {

using Pieces = std::vector<std::string>;

// One Split run: the text, the break, both flags and the pieces Split must leave.
struct SplitCase {
  std::string base;
  std::string brk;
  bool allowEmpty;
  bool caseSensitive;
  Pieces expected;
};

TEST(BrkApartTest, SplitCutsAtEveryBreak) {
  // Take the first case: "a,b,,c" cut at "," gives a, b, an empty piece and c, and with empty
  // pieces dropped three are left. An empty base gives one empty piece only when empty pieces are
  // allowed. An empty break leaves the text whole.
  const SplitCase cases[] = {
      {"a,b,,c", ",", false, false, {"a", "b", "c"}},
      {"a,b,,c", ",", true, false, {"a", "b", "", "c"}},
      {",a,", ",", true, false, {"", "a", ""}},
      {",a,", ",", false, false, {"a"}},
      {"", ",", true, false, {""}},
      {"", ",", false, false, {}},
      {"oneXtwoxthree", "x", false, true, {"oneXtwo", "three"}},
      {"oneXtwoxthree", "x", false, false, {"one", "two", "three"}},
      {"RedANDblueandGreen", "and", false, false, {"Red", "blue", "Green"}},
      {"a<>b<><>c", "<>", false, true, {"a", "b", "c"}},
      {"a<>b<><>c", "<>", true, true, {"a", "b", "", "c"}},
      {"no break here", "", false, false, {"no break here"}},
      {"Bob,3,4", ",", false, false, {"Bob", "3", "4"}},
  };
  for (const SplitCase& c : cases) {
    TBrkApart splitter;
    splitter.BaseString = c.base;
    splitter.BreakString = c.brk;
    splitter.AllowEmptyString = c.allowEmpty;
    splitter.CaseSensitive = c.caseSensitive;
    // Seeded so that a Split which appended instead of replacing would fail every case.
    splitter.StringList = {"left over"};
    splitter.Split();
    EXPECT_EQ(splitter.StringList, c.expected) << '"' << c.base << "\" at \"" << c.brk << '"';
  }
}

struct JoinCase {
  Pieces pieces;
  bool allowEmpty;
  std::string expected;
};

TEST(BrkApartTest, JoinPutsTheBreakBetweenPieces) {
  // When empty pieces are dropped, a later empty piece adds no break, but the first piece is
  // always written, so {"", "a"} still starts with ",".
  const JoinCase cases[] = {
      {{"a", "", "b"}, false, "a,b"},
      {{"a", "", "b"}, true, "a,,b"},
      {{"", "a"}, false, ",a"},  // the first piece always counts
      {{"a", ""}, true, "a,"},
      {{"a", ""}, false, "a"},
      {{}, true, ""},
      {{"only"}, false, "only"},
  };
  for (const JoinCase& c : cases) {
    TBrkApart joiner;
    joiner.BreakString = ",";
    joiner.AllowEmptyString = c.allowEmpty;
    joiner.StringList = c.pieces;
    joiner.BaseString = "left over";
    joiner.Join();
    EXPECT_EQ(joiner.BaseString, c.expected);
  }
}

TEST(BrkApartTest, JoinUndoesSplitWhenEmptyPiecesAreKept) {
  // With empty pieces kept, Split then Join gives back the text: "a;;b;" splits into a, empty, b,
  // empty and joins back to "a;;b;".
  for (const std::string text : {"", ";", "a;;b;", ";x;y", "plain"}) {
    TBrkApart brk;
    brk.BreakString = ";";
    brk.AllowEmptyString = true;
    brk.BaseString = text;
    brk.Split();
    // Cleared so that the result can only come from Join.
    brk.BaseString.clear();
    brk.Join();
    EXPECT_EQ(brk.BaseString, text);
  }
}

TEST(BrkApartTest, EqualIgnoringCaseFoldsAsciiOnly) {
  EXPECT_TRUE(EqualIgnoringCase("Top Card Counts", "top card COUNTS"));
  EXPECT_FALSE(EqualIgnoringCase("Top Card Count", "Top Card Counts"));
  EXPECT_FALSE(EqualIgnoringCase("\xC3\xA9", "\xC3\x89"));  // é and É are different bytes
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));                // 0x5B is not a letter
}

}  // namespace
}  // namespace meldora
