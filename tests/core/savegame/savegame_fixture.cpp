/*
 * Helpers for the saved-game tests: a scratch folder that feeds a SaveContext, a global gtest
 * environment holding one such folder for the whole run, a scripted deal that plays a hand to a
 * fixed mid-game point, and text dumps of a GameState that tests compare before and after a save
 * and load. SavedContent writes every pile, summary and flag in a fixed labelled order, so two
 * dumps differ only where the states differ. ReadFile, WriteFile, Fields and JoinFields let a test
 * read a save file, change single words and write it back.
 */
#include "savegame_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "state_view.h"

namespace meldora::testing {

namespace fs = std::filesystem;

// folders_ is declared before path_, so it is built first and path_ can take its data();
// create_directories makes the folder and does not fail if it already exists.
TempFolder::TempFolder() : folders_("meldora-savegame"), path_(folders_.data()) { fs::create_directories(path_); }

SaveContext TempFolder::Context() const {
  SaveContext context;
  // Only the program folder is set; every other member keeps its default.
  context.programFolder = path_;
  return context;
}

namespace {

// Tests that make no folder of their own still keep away from the real home folder.
class SuiteFolders : public ::testing::Environment {
 public:
  // Runs once before the first test; the folder lives until TearDown runs after the last test.
  void SetUp() override { folder_ = std::make_unique<TempFolder>(); }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempFolder> folder_;
};

// The registration runs during static initialisation, and gtest takes ownership of the
// environment.
[[maybe_unused]] ::testing::Environment* const kSuiteFolders =
    ::testing::AddGlobalTestEnvironment(new SuiteFolders);

}  // namespace

void PlayIntoHand(Table& t, bool opponentToMove) {
  // Fixed cards, so every test starting from this deal reaches the same state.
  t.DealHand({.opponent = "5C 5S 5D 8S KD",
              .human = "3D 9H 9H 9D 9D 9S 9S 9C JK KS KC 4H",
              .pile = "KH",
              .next = "QD 10C 8C"});
  // The peer commands take numeric card codes rather than card names, so each name is turned into
  // its code as text.
  const auto code = [](const char* card) { return std::to_string(ParseCardCode(card)); };
  // Six nines and a joker make a mixed canasta; the seventh nine joins it.
  t.Run("draw\nmeld 9H\nmeld 9H\nmeld 9D\nmeld 9D\nmeld 9S\nmeld 9S\nadd 9\nmeld 9C\ndiscard QD");
  // The opponent draws, melds three fives and discards the king of diamonds.
  t.Run("peer DRAWNEW\npeer MELD " + code("5C") + "\npeer MELD " + code("5S") + "\npeer MELD " + code("5D") +
        "\npeer DISCARD " + code("KD"));
  // The frozen pile goes to the natural pair of kings.
  t.Run("take\nmeld KS\nmeld KC\ndiscard 4H");
  // When the human is to move, the opponent plays one more turn, drawing and discarding the eight
  // of spades.
  if (!opponentToMove) t.Run("peer DRAWNEW\npeer DISCARD " + code("8S"));
  // The output of the setup runs is taken and dropped, so a test sees only what its own commands
  // print.
  t.TakeOutput();
}

namespace {

// Each card prints as code/deck, rank, points, position and face; for example ' 12/1 r9 p10
// @40,300 up'. int{} prints small integer fields as numbers rather than as characters.
void PutPile(std::ostringstream& out, const char* name, const CardPile& pile, bool withColumns) {
  out << name << ':';
  for (const Card& c : pile)
    out << ' ' << int{c.code} << '/' << int{c.deck} << " r" << int{c.rank} << " p" << c.points << " @" << c.x
        << ',' << c.y << (c.faceUp ? " up" : " down");
  // Column origins are written only for the piles laid out in columns.
  if (withColumns)
    for (const ColumnOrigin& o : pile.columns) out << " |" << o.x << ',' << o.y;
  out << '\n';
}

void PutSummary(std::ostringstream& out, const char* name, const MeldSummary& m) {
  out << name << ": " << m.canastaCount;
  // One kind/natural-count pair per column, kColumns pairs after the canasta count.
  for (int c = 0; c < kColumns; ++c) out << ' ' << int{m.canastaKind[c]} << '/' << int{m.naturalCount[c]};
  out << '\n';
}

}  // namespace

std::string SavedContent(GameState& s) {
  std::ostringstream out;
  PutPile(out, "stock", s.stock, false);
  PutPile(out, "opponentHand", s.opponentHand, false);
  PutPile(out, "discardPile", s.discardPile, false);
  PutPile(out, "discardSnapshot", s.discardSnapshot, false);
  PutPile(out, "opponentMelds", s.opponentMelds, true);
  PutPile(out, "humanHand", s.humanHand, true);
  PutPile(out, "humanMelds", s.humanMelds, true);
  PutPile(out, "humanHandSnapshot", s.humanHandSnapshot, true);
  PutPile(out, "humanMeldsSnapshot", s.humanMeldsSnapshot, true);
  PutSummary(out, "humanMeldInfo", s.humanMeldInfo);
  PutSummary(out, "opponentMeldInfo", s.opponentMeldInfo);
  PutSummary(out, "humanMeldInfoSnapshot", s.humanMeldInfoSnapshot);
  // The flags print as 0 or 1 because the stream has no boolalpha.
  out << "frozen " << s.pileFrozen << " hasDrawn " << s.hasDrawn << " mayDraw " << s.mayDraw << " pending "
      << s.topCardPending << " mustMeld " << s.mustMeldTopCard << " blackThrees " << s.blackThreesAllowed
      << " inProgress " << s.gameInProgress << " shownOpen " << s.showOpponentCards << " meldCountBeforeTake "
      << s.meldCountBeforeTake << " naturalsBeforeTake " << s.naturalsBeforeTake << " naturalsRequired "
      << s.naturalsRequired << " handStep " << s.opponentHandStep << " opponentMeldPoints " << s.opponentMeldPoints
      << " totals " << s.humanTotal << '/' << s.opponentTotal << " minimum " << s.humanMinimumMeld << " phases "
      << s.turnPhase << '/' << s.opponentPhase << " opponentsTurn " << s.opponentsTurn << " exhausted "
      << s.stockExhausted << " pointsBeforeTurn " << s.humanPointsBeforeTurn << '/' << s.opponentPointsBeforeTurn
      << " size " << s.geometry.resolution << " columnStep " << s.geometry.columnStep << '\n';
  return out.str();
}

std::string WholeState(GameState& s) { return SavedContent(s) + StateJson(s); }

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> Fields(const std::string& text) { return Words(text); }

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string text;
  // Each field is followed by one blank, the last one included: {"a","b"} gives "a b ".
  for (const std::string& f : fields) text += f + ' ';
  return text;
}

}  // namespace meldora::testing
