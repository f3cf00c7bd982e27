// A game loaded during a network match travels to the peer, which lays the
// same table out from its own seat.
#include "core/savegame/load_game_payload.h"
#include "savegame_fixture.h"
#include "script_host.h"

namespace meldora::testing {
namespace {

// The payload of the "send LOADGAME" line a table printed.
std::string SentPayload(const std::string& output) {
  // Rebuilds the payload from the first send LOADGAME line: the line's words, separated by single
  // blanks, are unescaped and joined by the byte 0xFE, so a line reading a b c gives a, 0xFE, b,
  // 0xFE, c. When no newline follows, the length below wraps to a huge number and substr takes the
  // rest of the output; with no such line the empty string comes back, which matches no built
  // payload.
  const std::string prefix = "send LOADGAME ";
  const size_t start = output.find(prefix);
  if (start == std::string::npos) return "";
  const std::string line = output.substr(start + prefix.size(), output.find('\n', start) - start - prefix.size());
  std::string payload;
  size_t from = 0;
  for (size_t blank; (blank = line.find(' ', from)) != std::string::npos; from = blank + 1)
    payload += Unescape(line.substr(from, blank - from)) + '\xFE';
  return payload + Unescape(line.substr(from));
}

// The pile's cards as text in pile order, so two piles compare card by card.
std::vector<std::string> InOrder(const CardPile& pile) {
  std::vector<std::string> names;
  for (const Card& c : pile) names.push_back(CardText(c));
  return names;
}

// Each card with its column and its place counted from the row: the same on
// both sides, although one side's melds grow down and the other's up.
std::vector<std::string> Placed(const GameState& s, const CardPile& pile, int rowY) {
  // The distance from the row divided by kCardStep counts places whichever way a side's melds
  // grow: a card two steps above or two steps below its row is place 2 on both sides.
  std::vector<std::string> placed;
  for (const Card& c : pile)
    placed.push_back(CardText(c) + " column " + std::to_string(MeldColumnOf(s, c)) + " place " +
                     std::to_string(std::abs(c.y - rowY) / kCardStep));
  return placed;
}

std::vector<int> Summary(const MeldSummary& m) {
  // The canasta count, then per column the canasta kind and the natural count, starting from
  // column 1, so column 0 takes no part.
  std::vector<int> numbers = {m.canastaCount};
  for (int c = 1; c < kColumns; ++c) numbers.push_back(m.canastaKind[c]);
  for (int c = 1; c < kColumns; ++c) numbers.push_back(m.naturalCount[c]);
  return numbers;
}

void ExpectMirrored(GameState& sender, GameState& receiver) {
  // Compares with the seats swapped: the shared stock and discard pile match in order, while each
  // human pile or value of the receiver matches the sender's opponent one and the other way round.
  const TableGeometry& a = sender.geometry;
  const TableGeometry& b = receiver.geometry;
  EXPECT_EQ(InOrder(receiver.stock), InOrder(sender.stock));
  EXPECT_EQ(InOrder(receiver.discardPile), InOrder(sender.discardPile));
  EXPECT_EQ(InOrder(receiver.humanHand), InOrder(sender.opponentHand));
  EXPECT_EQ(InOrder(receiver.opponentHand), InOrder(sender.humanHand));
  EXPECT_EQ(Placed(receiver, receiver.humanMelds, b.humanMeldY), Placed(sender, sender.opponentMelds, a.opponentMeldY));
  EXPECT_EQ(Placed(receiver, receiver.opponentMelds, b.opponentMeldY), Placed(sender, sender.humanMelds, a.humanMeldY));
  EXPECT_EQ(Summary(receiver.humanMeldInfo), Summary(sender.opponentMeldInfo));
  EXPECT_EQ(Summary(receiver.opponentMeldInfo), Summary(sender.humanMeldInfo));
  EXPECT_EQ(receiver.pileFrozen, sender.pileFrozen);
  EXPECT_EQ(receiver.turnPhase, sender.opponentPhase);
  EXPECT_EQ(receiver.opponentPhase, sender.turnPhase);
  EXPECT_NE(receiver.opponentsTurn, sender.opponentsTurn) << "exactly one side is to move";
  // Stored opponent points on one side are compared with points computed afresh from the other
  // side's human melds, both ways, so a stale stored value shows.
  EXPECT_EQ(receiver.opponentMeldPoints, HumanMeldPoints(sender, true));
  EXPECT_EQ(HumanMeldPoints(receiver, true), sender.opponentMeldPoints);
  EXPECT_EQ(receiver.humanTotal, sender.opponentTotal);
  EXPECT_EQ(receiver.opponentTotal, sender.humanTotal);
  // The receiver's minimum meld is derived from its own total, not carried across.
  EXPECT_EQ(receiver.humanMinimumMeld, InitialMeldMinimum(receiver.humanTotal));
  EXPECT_TRUE(receiver.turnPhase != kPhaseDraw || receiver.mayDraw) << "the receiver is to draw";
  for (const Card& c : receiver.stock) EXPECT_EQ(c.faceUp, 0);
  for (const Card& c : receiver.humanHand) EXPECT_EQ(c.x, b.ColumnX(c.rank)) << "the hand lies in rank columns";
  // No card lost or doubled in the crossing: the whole deck lies somewhere.
  EXPECT_EQ(CardsAccountedFor(receiver), kDeckSize);
}

// The parameter says whether the saved game has the opponent to move, so both seats' turns cross
// the wire.
class Mirrored : public ::testing::TestWithParam<bool> {};

TEST_P(Mirrored, ALoadedGameSentToThePeerGivesItTheSameTableFromItsSeat) {
  const bool opponentToMove = GetParam();
  TempFolder folder;
  // The game is played and saved on a third table, so sender and receiver each start from a dealt
  // game of their own and only the load brings the position in.
  Table source;
  source.Run("option resolution=1");
  PlayIntoHand(source, opponentToMove);
  source.Run("save " + folder.File("match.mel"));

  Table sender(21);
  Table receiver(22);
  for (Table* side : {&sender, &receiver}) {
    // Both sides are in a network game, which makes the sender's load print a send LOADGAME line.
    side->s().networkGameActive = true;
    side->DealHand({});
  }
  sender.Run("load " + folder.File("match.mel"));
  const std::string payload = SentPayload(sender.TakeOutput());
  // The printed line has to carry exactly the payload built from the sender's state after the
  // load.
  EXPECT_EQ(payload, BuildLoadGamePayload(sender.s()));
  ASSERT_TRUE(ApplyLoadGamePayload(receiver.game(), payload));
  ExpectMirrored(sender.s(), receiver.s());
  EXPECT_FALSE(receiver.s().pileSpread);
}

// The two instances are named after who is to move.
INSTANTIATE_TEST_SUITE_P(LoadGamePayload, Mirrored, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "OpponentToMove" : "HumanToMove");
                         });

TEST(LoadGamePayload, WildCardsCarryTheirColumn) {
  Table t;
  PlayIntoHand(t);
  const std::string payload = BuildLoadGamePayload(t.s());
  // Section 7 is the sender's melds: the joker lies among the nines (column 8).
  size_t start = 0;
  // Skipping six separators leaves start at the first byte of the seventh section.
  for (int section = 0; section < 6; ++section) start = payload.find('\xFE', start) + 1;
  const std::string melds = payload.substr(start, payload.find('\xFE', start) - start);
  // A wild card's code is followed by its column and a blank; the joker played into this hand lies
  // in column 8.
  EXPECT_NE(melds.find(CardCodeChar(NewCard(kJoker, 0), true) + "8 "), std::string::npos) << Escape(melds);
}

// A named way to spoil a good payload; damage edits the payload's sections in place.
struct BadPayload {
  const char* name;
  std::function<void(std::vector<std::string>& sections)> damage;
};

// Lets gtest print a case by its name.
void PrintTo(const BadPayload& bad, std::ostream* out) { *out << bad.name; }

class RefusedPayload : public ::testing::TestWithParam<BadPayload> {};

TEST_P(RefusedPayload, ChangesNothing) {
  Table source;
  PlayIntoHand(source);
  std::vector<std::string> sections;
  const std::string good = BuildLoadGamePayload(source.s());
  // Splits the good payload at each 0xFE; for the last section find gives npos, substr takes the
  // rest, and the loop stops after keeping it.
  for (size_t from = 0;;) {
    const size_t end = good.find('\xFE', from);
    sections.push_back(good.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  ASSERT_EQ(sections.size(), 13u);
  // Spoils the sections, then joins them back with 0xFE only between them.
  GetParam().damage(sections);
  std::string payload;
  for (size_t i = 0; i < sections.size(); ++i) payload += (i ? "\xFE" : "") + sections[i];

  Table receiver(22);
  receiver.DealHand({});
  // The receiver's whole state is taken and its output cleared before the apply, so a refused
  // payload has to leave both exactly as they were, with nothing changed part way.
  const std::string before = WholeState(receiver.s());
  receiver.TakeOutput();
  EXPECT_FALSE(ApplyLoadGamePayload(receiver.game(), payload));
  EXPECT_EQ(WholeState(receiver.s()), before);
  EXPECT_EQ(receiver.TakeOutput(), "");
}

// Each case breaks one rule: a section count other than 13, a code past the deck (written as 32
// plus the code, 64 more for the second pack), a wild card without its column, column 14, a meld
// summary one number short or without its final blank, phase 10, and one card given twice.
// SummaryShort cuts back to the blank before the last number: 3 1 0 and a blank becomes 3 1 and a
// blank.
INSTANTIATE_TEST_SUITE_P(
    LoadGamePayload, RefusedPayload,
    ::testing::Values(
        BadPayload{"TwelveSections", [](auto& s) { s.pop_back(); }},
        BadPayload{"FourteenSections", [](auto& s) { s.push_back(""); }},
        BadPayload{"Code54", [](auto& s) { s[0][0] = static_cast<char>(32 + 54); }},
        BadPayload{"CodeOfTheSecondPack54", [](auto& s) { s[0][0] = static_cast<char>(32 + 64 + 54); }},
        BadPayload{"WildCardWithoutColumn", [](auto& s) { s[6] = std::string(1, static_cast<char>(32 + kJoker)); }},
        BadPayload{"Column14", [](auto& s) { s[6].replace(s[6].find("8 "), 2, "14 "); }},
        BadPayload{"SummaryShort", [](auto& s) { s[9] = s[9].substr(0, s[9].rfind(' ', s[9].size() - 2) + 1); }},
        BadPayload{"SummaryWithoutFinalBlank", [](auto& s) { s[9].pop_back(); }},
        BadPayload{"Phase10", [](auto& s) { s[12] = "0 10 8 0 0 0 "; }},
        BadPayload{"CardTwice", [](auto& s) { s[0][1] = s[0][0]; }}),
    [](const ::testing::TestParamInfo<BadPayload>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace meldora::testing
