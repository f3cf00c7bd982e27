#include "core/protocol/xmpp_text.h"

#include <gtest/gtest.h>

namespace meldora {
namespace {

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Characters an XML 1.0 text node carries unchanged: no C0 control but tab and
// line feed (a carriage return would arrive as a line feed).
bool FitsXmlText(const std::string& utf8) {
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n') return false;
  }
  return true;
}

TEST(XmppTextTest, EveryByteTravelsAndComesBack) {
  const std::string bytes = EveryByte();
  const std::string text = ToXmlText(bytes);
  EXPECT_TRUE(FitsXmlText(text));
  EXPECT_EQ(FromXmlText(text), bytes);
}

TEST(XmppTextTest, BytesBecomeTheCodePointOfTheSameValue) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"DRAW", "DRAW"},
      {"\xFE\xFF", "\xC3\xBE\xC3\xBF"},                   // U+00FE U+00FF
      {"\x80\xE9", "\xC2\x80\xC3\xA9"},                   // U+0080 U+00E9
      {"a\tb\nc", "a\tb\nc"},                             // tab and line feed as themselves
      {std::string("\x01\r\x1F\0", 4), "\xE2\x90\x81\xE2\x90\x8D\xE2\x90\x9F\xE2\x90\x80"},  // control pictures
  };
  for (const Case& c : cases) EXPECT_EQ(ToXmlText(c.bytes), c.utf8) << c.utf8;
}

TEST(XmppTextTest, CharactersNoByteStandsForBecomeQuestionMarks) {
  EXPECT_EQ(FromXmlText("\xE2\x82\xAC 5"), "? 5");             // the euro sign
  EXPECT_EQ(FromXmlText("\xF0\x9F\x82\xA1!"), "?!");           // a playing card
  EXPECT_EQ(FromXmlText("a\xC3"), "a?");                       // cut short
  EXPECT_EQ(FromXmlText("\xC3(x"), "?(x");                     // broken sequence
}

TEST(XmppTextTest, LocalpartsEscapeWhatTheyCannotHold) {
  struct Case {
    std::string name;
    std::string localpart;
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"O'Neil", "O\\27Neil"},
      {"a b@c/d:e", "a\\20b\\40c\\2fd\\3ae"},
      {"<\"&>", "\\3c\\22\\26\\3e"},
      {"Meldora#Ann#Bob#", "Meldora#Ann#Bob#"},
      {"back\\slash", "back\\slash"},   // a lone backslash stays
      {"c:\\5c", "c\\3a\\5c5c"},        // one that would read as an escape does not
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeLocalpart(c.name), c.localpart) << c.name;
    EXPECT_EQ(UnescapeLocalpart(c.localpart), c.name) << c.localpart;
  }
}

TEST(XmppTextTest, AccountNamesCompareAsTheServerFoldsThem) {
  EXPECT_TRUE(SameAccountName("Ann", "ann"));
  EXPECT_TRUE(SameAccountName("LOBBY-Meldora501", "lobby-meldora501"));
  EXPECT_TRUE(SameAccountName("\xC9mile", "\xE9mile"));
  EXPECT_FALSE(SameAccountName("Ann", "Anne"));
  EXPECT_FALSE(SameAccountName("Ann", "Ann_"));
}

TEST(XmppTextTest, ListedRoomsGoByNamesThatLeadBackToThem) {
  struct Case {
    std::string listed, localpart, name;
  };
  const Case cases[] = {
      {"LOBBY-Meldora501", "lobby-meldora501", "LOBBY-Meldora501"},        // the maker's spelling
      {"LOBBY-Meldora501 (12)", "lobby-meldora501", "LOBBY-Meldora501"},   // with a count of occupants
      {"", "meldora#ann#bob#", "meldora#ann#bob#"},                        // no name given
      {"Tea room", "lobbymeldorasecret", "lobbymeldorasecret"},            // a name that leads elsewhere
      {"My room (2)", "my\\20room\\20(2)", "My room (2)"},                 // a name that ends in a number
      {"Caf\xC3\xA9 (3)", "caf\xC3\xA9", "Caf\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedRoomName(c.listed, c.localpart), c.name) << c.listed;
}

}  // namespace
}  // namespace meldora
