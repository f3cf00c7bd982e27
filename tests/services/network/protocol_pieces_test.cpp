// The pieces of the in-game protocol: command texts, the buffer, and the
// comparison of the two sides' rules.
#include <gtest/gtest.h>

#include "core/protocol/command_buffer.h"
#include "core/rules/game.h"
#include "services/netplay/lobby.h"
#include "services/netplay/rule_differences.h"
#include "services/netplay/web_server.h"
#include "test_loop.h"

namespace meldora::testing {
namespace {

TEST(Commands, WithoutPayloadTheTokenIsFollowedByBothSeparators) {
  const std::string text = BuildCommand(PeerToken::DrawNew, "");
  EXPECT_EQ(text, "DRAWNEW\xFE\xFF");
  CommandReader reader(text);
  ASSERT_TRUE(reader.MoreCommands());
  EXPECT_EQ(reader.ReadField(), "DRAWNEW");
  // DRAWNEW takes no field, so the empty field before the end byte gives an empty list, unlike
  // MELD below.
  EXPECT_EQ(reader.ReadFields(PeerToken::DrawNew), std::vector<std::string>{});
  EXPECT_FALSE(reader.MoreCommands());
}

TEST(Commands, FieldsAreReadAsTheReceiverNeedsThem) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> fields;
  };
  // ReadFields returns as many fields as the token needs, or nullopt if the command ends first.
  // MELD needs one, so "MELD\xFF" fails and "MELD\xFE\xFF" gives one empty field. MELDWILDCARD
  // needs two, and RULES needs more than two.
  const Case cases[] = {
      {"MELD\xFE" "34\xFF", std::vector<std::string>{"34"}},
      {"MELDWILDCARD\xFE" "53\xFE" "9\xFF", std::vector<std::string>{"53", "9"}},
      {"MELDWILDCARD\xFE" "53\xFF", std::nullopt},
      {"RULES\xFET\xFE" "1\xFF", std::nullopt},
      {"MELD\xFF", std::nullopt},
      {"MELD\xFE\xFF", std::vector<std::string>{""}},
  };
  for (const Case& c : cases) {
    CommandReader reader(c.text);
    ASSERT_TRUE(reader.MoreCommands());
    // The token read first tells ReadFields how many fields to take.
    const PeerToken token = TokenFromWord(reader.ReadField());
    EXPECT_EQ(reader.ReadFields(token), c.fields) << c.text;
  }
}

TEST(Commands, TheCommandTextIsCutAtTheCarriageReturnAndTrimmed) {
  // Leading blanks go, the text stops at the carriage return, and trailing blanks and the \x01
  // byte are dropped, while the \xFE\xFF end stays.
  EXPECT_EQ(CommandText("\t DRAWNEW\xFE\xFF  \x01\r trailing"), "DRAWNEW\xFE\xFF");
  // Case is ignored, but the lengths must match.
  EXPECT_TRUE(SameNickname("Bob", "bOB"));
  EXPECT_FALSE(SameNickname("bob", "bobby"));
}

// Only names that the nickname rule can give take part in the game; a name
// that differs from a player's by a blank or an invisible byte is nobody.
TEST(Nicknames, ValidNicknames) {
  // Punctuation such as quote, colon, ampersand, at, star, angle brackets and hash is allowed, and
  // sixteen characters pass.
  for (const char* name : {"ann", "Bob", "O'Neil:A&B@x", "a?n*n", "b<o>b", "Sixteen_letters_", "x#y"})
    EXPECT_TRUE(IsValidNickname(name)) << name;
  // Refused: the empty name, a single letter, any blank or tab, control bytes, bytes above ASCII,
  // and seventeen characters.
  for (const char* name : {"", "a", "bob ", " bob", "bo b", "bob\t", "bob\x01", "bob\x7F", "J\xE9r\xF4me",
                           "Seventeen_letters"})
    EXPECT_FALSE(IsValidNickname(name)) << name;
  // A long name with blanks is turned into one that passes the check.
  EXPECT_TRUE(IsValidNickname(ApplyNicknameRule("Anna Maria von Hohenstein")));
}

TEST(Commands, TheBufferGivesCommandsInTheirOrder) {
  TestLoop loop;
  CommandBuffer buffer(loop);
  buffer.Append(BuildCommand(PeerToken::DrawNew, ""));
  buffer.Append("DISCARD\xFE" "5");  // the rest of it comes later
  // A whole command is held, so this is true even though a fragment follows it.
  EXPECT_TRUE(buffer.HoldsCommand());
  EXPECT_EQ(buffer.CutCommand(), "DRAWNEW\xFE\xFF");
  // Only the fragment remains, and it has no \xFF end, so no command is held.
  EXPECT_FALSE(buffer.HoldsCommand());
  buffer.Append("3\xFF");
  // The fragment and its rest join, so the field is "53".
  EXPECT_EQ(buffer.CutCommand(), "DISCARD\xFE" "53\xFF");
  EXPECT_EQ(buffer.text(), "");
}

// A handler entered again while another changes the buffer waits, letting
// the loop run, until the buffer is free.
TEST(Commands, AnAppendWaitsForTheBufferToBeFree) {
  TestLoop loop;
  CommandBuffer buffer(loop);
  // This acts as another handler holding the buffer. Append must run the loop until the posted
  // task frees it.
  buffer.incomingFree = false;
  bool freed = false;
  loop.Post([&] {
    freed = true;
    buffer.incomingFree = true;
  });
  buffer.Append("OK\xFE\xFF");
  // The posted task ran before the text was appended.
  EXPECT_TRUE(freed);
  EXPECT_TRUE(buffer.incomingFree);
  EXPECT_EQ(buffer.text(), "OK\xFE\xFF");
}

TEST(RuleDifferences, EqualRulesShowNoRow) {
  const RuleComparison c = CompareRules(EncodeRules({}), EncodeRules({}));
  EXPECT_TRUE(c.rows.empty());
  // The opponent's encoded rules come back with one field separator added.
  EXPECT_EQ(c.opponentRules, EncodeRules({}) + "\xFE");
}

TEST(RuleDifferences, OneRowPerDifferenceInDisplayForm) {
  RuleSettings peer;
  peer.cardsPerDraw = 2;
  peer.redThreeFreezes = true;
  const RuleComparison c = CompareRules(EncodeRules({}), EncodeRules(peer));
  // There is one row for each setting that differs, in this order, with values in display words.
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(c.rows[0].name, "Number of Cards drawn each turn");
  EXPECT_EQ(c.rows[0].own, "One");
  EXPECT_EQ(c.rows[0].peer, "Two");
  EXPECT_EQ(c.rows[1].name, "Discarding Red Three freezes pile");
  EXPECT_EQ(c.rows[1].own, "No");
  EXPECT_EQ(c.rows[1].peer, "Yes");
  // The opponent's rules decode back to the peer's settings, and the full Hoyle set survives the
  // same round trip.
  EXPECT_EQ(RulesFromFields(c.opponentRules, {}), peer);
  EXPECT_EQ(RulesFromFields(CompareRules(EncodeRules({}), EncodeRules(HoyleRules())).opponentRules, {}), HoyleRules());
}

TEST(WebServer, TheServerListNamesHostAndPort) {
  // Key=value lines are read, and the comment line and CRLF ends are skipped.
  const ServerAddress a = ParseServerList("# Meldora\r\nserver=games.example.net\r\nport=5222\r\n");
  EXPECT_EQ(a.host, "games.example.net");
  EXPECT_EQ(a.port, 5222);
  // Blanks around "=" are allowed. A port that is missing or not a number gives 4444. With no
  // server line, the host is empty.
  EXPECT_EQ(ParseServerList("server = h\nport=x").port, 4444);
  EXPECT_EQ(ParseServerList("server=h").port, 4444);
  EXPECT_EQ(ParseServerList("nothing here").host, "");
  // The path is joined to the base, and its blank is escaped as %20.
  EXPECT_EQ(WebAddress("https://meldora.example.org", "/lobby/game server.txt"),
            "https://meldora.example.org/lobby/game%20server.txt");
}

}  // namespace
}  // namespace meldora::testing
