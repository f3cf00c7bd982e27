/*
 * Tests Split, Join and EqualIgnoringCase from tables of inputs and expected results. Split cuts
 * at every case-sensitive match of the separator and either keeps or drops the empty pieces it
 * makes; Join puts the separator between pieces; with empty pieces kept, Join gives back the text
 * Split was given. Case folding is checked to cover ASCII letters only.
 */
#include "store/text_split.h"

#include <gtest/gtest.h>

namespace meldora {
namespace {

using Pieces = std::vector<std::string>;

// keepEmpty decides whether the empty pieces before, between or after separators stay in the
// result.
struct SplitCase {
  std::string text;
  std::string separator;
  bool keepEmpty;
  Pieces expected;
};

TEST(TextSplitTest, SplitCutsAtEverySeparator) {
  // Empty text gives one empty piece when kept and none when dropped; an empty separator leaves
  // the text whole.
  const SplitCase cases[] = {
      {"a,b,,c", ",", false, {"a", "b", "c"}},
      {"a,b,,c", ",", true, {"a", "b", "", "c"}},
      {",a,", ",", true, {"", "a", ""}},
      {",a,", ",", false, {"a"}},
      {"", ",", true, {""}},
      {"", ",", false, {}},
      {"oneXtwoxthree", "x", false, {"oneXtwo", "three"}},  // letters match with their case
      {"a<>b<><>c", "<>", false, {"a", "b", "c"}},
      {"a<>b<><>c", "<>", true, {"a", "b", "", "c"}},
      {"no break here", "", false, {"no break here"}},
      {"\\Software\\Tessaly Works\\\\Meldora\\", "\\", false, {"Software", "Tessaly Works", "Meldora"}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(Split(c.text, c.separator, c.keepEmpty), c.expected) << '"' << c.text << "\" at \"" << c.separator << '"';
}

TEST(TextSplitTest, JoinPutsTheSeparatorBetweenPieces) {
  const std::pair<Pieces, std::string> cases[] = {
      {{"a", "", "b"}, "a,,b"},
      {{"", "a"}, ",a"},
      {{"a", ""}, "a,"},
      {{}, ""},
      {{"only"}, "only"},
  };
  for (const auto& [pieces, expected] : cases) EXPECT_EQ(Join(pieces, ","), expected);
}

TEST(TextSplitTest, JoinUndoesSplitWhenEmptyPiecesAreKept) {
  // Kept empty pieces make the round trip exact: ";" splits into two empty pieces and joins back
  // to ";", where dropping them would give "".
  for (const std::string text : {"", ";", "a;;b;", ";x;y", "plain"}) EXPECT_EQ(Join(Split(text, ";", true), ";"), text);
}

TEST(TextSplitTest, EqualIgnoringCaseFoldsAsciiOnly) {
  EXPECT_TRUE(EqualIgnoringCase("Top Card Counts", "top card COUNTS"));
  EXPECT_FALSE(EqualIgnoringCase("Top Card Count", "Top Card Counts"));
  EXPECT_FALSE(EqualIgnoringCase("\xC3\xA9", "\xC3\x89"));  // é and É are different bytes
  EXPECT_FALSE(EqualIgnoringCase("[", "{"));                // 0x5B is not a letter
}

}  // namespace
}  // namespace meldora
