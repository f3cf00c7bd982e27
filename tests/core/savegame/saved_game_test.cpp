// Saving and loading as the player does it: the commands, their messages,
// the table size a game comes back to, and the running game left alone by
// every file that cannot be loaded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "savegame_fixture.h"
#include "support/faults.h"

namespace meldora::testing {
namespace {

// The parameter is the table size the game is played and saved at.
class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, EverythingComesBackAtEachTableSize) {
  TempFolder folder;
  const std::string file = folder.File("game.mel");
  Table t;
  t.Run("option resolution=" + std::to_string(GetParam()));
  PlayIntoHand(t);
  GameState& s = t.s();
  // The hand has to hold a mixed canasta in column 8 and a wild card among the melds, so those
  // parts of the format go through the round trip.
  ASSERT_EQ(s.humanMeldInfo.canastaKind[8], kMixed);
  ASSERT_TRUE(std::any_of(s.humanMelds.begin(), s.humanMelds.end(), [](const Card& c) { return c.IsWild(); }));
  const std::string before = SavedContent(s);
  t.Run("save " + file);
  EXPECT_EQ(t.TakeOutput(), "") << "a save the player may make shows nothing";
  // A new deal first, checked to change the content, so the load has something to put back.
  t.Run("deal first=computer");
  ASSERT_NE(SavedContent(s), before);
  t.Run("load " + file);
  EXPECT_EQ(SavedContent(s), before);
}

INSTANTIATE_TEST_SUITE_P(SavedGame, RoundTrip, ::testing::Values(0, 1, 2, 3));

// Where a card lies within its layout: its column and its place in the column.
struct Place {
  // A card's code, or -1 for a column origin.
  int code;
  int deck;
  int column;
  int offset;  // from the row origin
  bool operator==(const Place&) const = default;
};

// Lists every card's place, then each column origin marked by code and deck -1, as column numbers
// and offsets from the row rather than raw coordinates, so tables of different sizes compare.
std::vector<Place> Places(const GameState& s, const CardPile& pile, int rowY) {
  std::vector<Place> places;
  for (const Card& c : pile) places.push_back({c.code, c.deck, s.geometry.ColumnOf(c.x), c.y - rowY});
  for (int col = 0; col < kColumns; ++col)
    places.push_back({-1, -1, s.geometry.ColumnOf(pile.columns[col].x), pile.columns[col].y - rowY});
  return places;
}

TEST(SavedGame, ASmallTableGameLoadedAtALargerSizeKeepsColumnsAndPlaces) {
  TempFolder folder;
  const std::string file = folder.File("small.mel");
  Table small;
  PlayIntoHand(small);
  small.Run("save " + file);
  // A larger table, set to size 2 before its own deal, into which the small table's game is
  // loaded.
  Table large(4);
  large.Run("option resolution=2");
  large.DealHand({});
  large.Run("load " + file);

  GameState& a = small.s();
  GameState& b = large.s();
  ASSERT_EQ(b.geometry.resolution, 2) << "the table keeps its size";
  // Pairs each laid-out pile with its row; the snapshots sit on the rows of the piles they copy.
  const auto rows = [](const GameState& s) {
    return std::vector<std::pair<const CardPile*, int>>{{&s.humanHand, s.geometry.humanHandY},
                                                        {&s.humanMelds, s.geometry.humanMeldY},
                                                        {&s.opponentMelds, s.geometry.opponentMeldY},
                                                        {&s.humanHandSnapshot, s.geometry.humanHandY},
                                                        {&s.humanMeldsSnapshot, s.geometry.humanMeldY}};
  };
  // Columns and offsets from the row match pile by pile, while each table measures them with its
  // own geometry.
  for (size_t i = 0; i < rows(a).size(); ++i)
    EXPECT_EQ(Places(a, *rows(a)[i].first, rows(a)[i].second), Places(b, *rows(b)[i].first, rows(b)[i].second))
        << "layout " << i;
  // Column origins come from the larger table's geometry, and stock and discard lie on its rows.
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(b.humanMelds.columns[c].x, b.geometry.ColumnX(c));
  for (const Card& c : b.stock) EXPECT_EQ(c.y, b.geometry.stockY);
  for (const Card& c : b.discardPile) EXPECT_EQ(c.y, b.geometry.discardY);
  // The opponent's hand keeps its saved coordinates card for card.
  ASSERT_EQ(a.opponentHand.count, b.opponentHand.count);
  for (int i = 0; i < a.opponentHand.count; ++i) {
    EXPECT_EQ(a.opponentHand.cards[i].x, b.opponentHand.cards[i].x) << "the opponent's hand does not move";
    EXPECT_EQ(a.opponentHand.cards[i].y, b.opponentHand.cards[i].y);
  }
}

TEST(SavedGame, TwoSavesOfOnePositionDifferButLoadAlike) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  const std::string expected = SavedContent(t.s());
  // A newline in Run separates two commands, so both files are written from one position.
  t.Run("save " + folder.File("one.mel") + "\nsave " + folder.File("two.mel"));
  // The two files' bytes differ, yet each loads to the same content.
  EXPECT_NE(ReadFile(folder.File("one.mel")), ReadFile(folder.File("two.mel")));
  for (const char* name : {"one.mel", "two.mel"}) {
    Table other(7);
    other.DealHand({});
    other.Run(std::string("load ") + folder.File(name));
    EXPECT_EQ(SavedContent(other.s()), expected) << name;
  }
}

TEST(SavedGame, ALoadStartsTheTurnAfresh) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  t.Run("save " + folder.File("game.mel"));
  Table other(7);
  other.DealHand({.human = "9S 9H 9C KS", .next = "QH"});
  // Before the load the running table has drawn and melded, leaving undo entries and cards the
  // computer saw; the load has to clear all of it.
  other.Run("draw\nmeld 9S\nmeld 9H\nmeld 9C\nload " + folder.File("game.mel"));
  const std::string out = other.TakeOutput();
  GameState& s = other.s();
  EXPECT_TRUE(s.undo.entries.empty());
  // The load prints that undo is off, the draw phase and a repaint.
  EXPECT_NE(out.find("undo-items disabled"), std::string::npos) << out;
  EXPECT_NE(out.find("phase 0 Draw a card"), std::string::npos) << out;
  EXPECT_NE(out.find("repaint table"), std::string::npos) << out;
  EXPECT_FALSE(s.pileSpread);
  EXPECT_TRUE(s.opponentHandHidden);
  EXPECT_FALSE(s.handEndedByButton);
  EXPECT_TRUE(s.knownHumanCards.Empty()) << "what the computer saw taken belongs to the other game";
}

// ---- Files that cannot be loaded --------------------------------------------

// Field positions in a saved game: the magic, the version, the table size,
// then the stock's key and count, then its first card's nine numbers.
constexpr size_t kVersion = 1;
// Fields 0 and 2 are the magic and the table size.
constexpr size_t kStockKey = 3;
constexpr size_t kStockCount = 4;
constexpr size_t kFirstCard = 5;
// The nine numbers of a card in the order they are written, as the format test decodes them.
enum CardField { kCodeQuotient, kRankQuotient, kX, kY, kPoints, kFaceUp, kDeck, kCodeRemainder, kRankRemainder };

// One way to spoil a saved game, and the single message its load has to show.
struct Damage {
  const char* name;
  // The file to load, made from a good one; nothing: no file at all.
  std::function<std::optional<std::string>(std::string text, const GameState& saved)> make;
  // The one message the load shows (%s: the path, %S: the path in capitals); empty: none.
  std::string message;
};

const std::string kLoadError = "message error An error occurred while loading the file; the game cannot be opened.";

using FieldEdit = std::function<void(std::vector<std::string>& fields, const GameState& saved)>;

// A damage done to the fields of the saved game.
std::function<std::optional<std::string>(std::string, const GameState&)> Edited(FieldEdit edit) {
  // Splits the saved text into fields, lets the edit change them and joins them back, so each edit
  // works on numbers and not on characters.
  return [edit](const std::string& text, const GameState& saved) {
    std::vector<std::string> fields = Fields(text);
    edit(fields, saved);
    return std::optional<std::string>(JoinFields(fields));
  };
}

// The divisor key: the written key plus 399, as the format test computes it.
int StockKey(const std::vector<std::string>& f) { return std::stoi(f[kStockKey]) + 399; }

// The first stock card's code and rank numbers, disguised as a given code and rank.
FieldEdit FirstCardAs(int code, int rank) {
  // Writes the key's quotient and remainder by code + 1, and by rank + 1, so the card decodes
  // exactly to the given code and rank: with key 1000 and code 54, 1000 / 55 is 18 remainder 10,
  // and (1000 - 10) / 18 gives 55.
  return [code, rank](std::vector<std::string>& f, const GameState&) {
    const int key = StockKey(f);
    f[kFirstCard + kCodeQuotient] = std::to_string(key / (code + 1));
    f[kFirstCard + kCodeRemainder] = std::to_string(key % (code + 1));
    f[kFirstCard + kRankQuotient] = std::to_string(key / (rank + 1));
    f[kFirstCard + kRankRemainder] = std::to_string(key % (rank + 1));
  };
}

// Puts a fixed text in one field.
FieldEdit Set(size_t field, const char* value) {
  return [field, value](std::vector<std::string>& f, const GameState&) { f[field] = value; };
}

// Counted from the end: the turn state is the last 17 fields.
FieldEdit SetFromEnd(size_t back, const char* value) {
  // back 1 is the last field.
  return [back, value](std::vector<std::string>& f, const GameState&) { f[f.size() - back] = value; };
}

// Built once. Among the cases: a version one below the 415 written, a file of the magic alone or
// cut in half, one field too few or too many, codes 0, 54 and 55, a deck of 2, points that do not
// fit the card, a stock count of 109, a key of four digits, a number of 2^32 + 3, a number with a
// letter in it, and a tab where only blanks and line breaks separate.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"MissingFile", [](std::string, const GameState&) { return std::optional<std::string>(); }, ""},
      {"WrongMagic",
       [](std::string text, const GameState&) {
         // Index 15 is the last letter of MeldoraSavedGame, so the length stays but the magic word
         // does not, and the file reads as not a saved game at all.
         text[15] = 'X';
         return std::optional(text);
       },
       // The path as given: upper-cased it would name another file.
       "message information %s : this file is not a Meldora saved game"},
      {"Version414", Edited(Set(kVersion, "414")),
       "message warning Version error. The file %s cannot be read by Meldora."},
      {"OnlyTheMagic", [](std::string, const GameState&) { return std::optional<std::string>("MeldoraSavedGame"); },
       kLoadError},
      {"Truncated", [](std::string text, const GameState&) { return std::optional(text.substr(0, text.size() / 2)); },
       kLoadError},
      {"MissingLastField", Edited([](auto& f, const GameState&) { f.pop_back(); }), kLoadError},
      {"ExtraField", [](std::string text, const GameState&) { return std::optional(text + "0 "); }, kLoadError},
      {"Code0", Edited(FirstCardAs(0, 0)), kLoadError},
      {"Code54", Edited(FirstCardAs(54, 2)), kLoadError},
      {"Code55", Edited(FirstCardAs(55, 3)), kLoadError},
      {"RankNotTheCodesRank",
       Edited([](auto& f, const GameState& s) {
         // The code stays right while the rank moves one column on, wrapping at kColumns, so rank
         // and code no longer agree.
         const Card& c = s.stock.cards[0];
         FirstCardAs(c.code, (c.rank + 1) % kColumns)(f, s);
       }),
       kLoadError},
      {"Rank14", Edited([](auto& f, const GameState& s) { FirstCardAs(s.stock.cards[0].code, 14)(f, s); }),
       kLoadError},
      {"KeyDoesNotDecodeExactly",
       // (K - r) div q gives code + 1, but K div (code + 1) is not q.
       Edited([](auto& f, const GameState& s) {
         // A quotient of 1 with remainder K - (code + 1) still divides to code + 1, though the
         // true quotient is K / (code + 1): with K 1000 and code 10 the remainder is 989 and 11
         // comes out, while 1000 / 11 is 90.
         f[kFirstCard + kCodeQuotient] = "1";
         f[kFirstCard + kCodeRemainder] = std::to_string(StockKey(f) - (s.stock.cards[0].code + 1));
       }),
       kLoadError},
      {"QuotientOneShort",
       // (K - r) div (q - 1) still gives code + 1, and r is K mod (code + 1): only q tells.
       Edited([](auto& f, const GameState& s) {
         // A card with a small code: with K 1000, code 10, quotient 90 and remainder 10, one less
         // gives 990 / 89, still 11, and the remainder still fits, so only the check on the
         // quotient itself refuses it. Its field lies nine numbers further on for each stock card
         // before it.
         const auto small = std::find_if(s.stock.begin(), s.stock.end(), [](const Card& c) { return c.code < 19; });
         const size_t quotient = kFirstCard + 9 * static_cast<size_t>(small - s.stock.begin()) + kCodeQuotient;
         f[quotient] = std::to_string(std::stoi(f[quotient]) - 1);
       }),
       kLoadError},
      {"Deck2", Edited(Set(kFirstCard + kDeck, "2")), kLoadError},
      {"PointsNotTheCards", Edited(Set(kFirstCard + kPoints, "1000")), kLoadError},
      {"Count109", Edited(Set(kStockCount, "109")), kLoadError},
      {"KeyOf1000", Edited(Set(kStockKey, "1000")), kLoadError},
      {"NumberTooLargeForItsField", Edited(Set(kFirstCard + kX, "4294967299")), kLoadError},
      {"NotANumber", Edited(Set(kFirstCard + kY, "1x")), kLoadError},
      {"TabAsSeparator",
       [](std::string text, const GameState&) { return std::optional(text.replace(text.find(' ', 20), 1, "\t")); },
       kLoadError},
      {"CardTwiceAndOneMissing",
       Edited([](auto& f, const GameState&) {
         // The first card's nine numbers become the second's: one card twice, the first gone,
         // every count unchanged.
         for (int k = 0; k < 9; ++k) f[kFirstCard + k] = f[kFirstCard + 9 + k];
       }),
       kLoadError},
      {"TurnPhase10", Edited(SetFromEnd(2, "10")), kLoadError},
      {"OpponentHandStep11", Edited(SetFromEnd(7, "11")), kLoadError},
      // The last meld summary's canasta kinds begin 26 fields before the turn state.
      {"CanastaKind4", Edited(SetFromEnd(17 + 26, "4")), kLoadError},
  };
  return damages;
}

// Lets gtest print a case by its name.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, ShowsItsMessageAndLeavesTheRunningGameAlone) {
  const Damage& damage = GetParam();
  TempFolder folder;
  const std::string file = folder.File("damaged.mel");
  Table source;
  PlayIntoHand(source);
  // A good save from a played hand, which the damage then rewrites; the file is removed first so
  // that MissingFile leaves none.
  source.Run("save " + file);
  const std::optional<std::string> text = damage.make(ReadFile(file), source.s());
  std::filesystem::remove(file);
  if (text) WriteFile(file, *text);

  Table running(5);
  // The running game has drawn and melded, so one undo entry exists that a refused load must not
  // wipe.
  running.DealHand({.human = "9S 9H 9C KS", .next = "QH"});
  running.Run("draw\nmeld 9S");
  GameState& s = running.s();
  const std::string before = WholeState(s);
  // Clears what the draw and meld printed, so only the load's output is compared.
  running.TakeOutput();
  running.Run("load " + file);

  std::string expected = damage.message;
  // Only %s is filled in, with the path as given.
  if (const size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, file);
  // A message is one output line; MissingFile shows nothing at all.
  EXPECT_EQ(running.TakeOutput(), expected.empty() ? "" : expected + "\n");
  EXPECT_EQ(WholeState(s), before);
  EXPECT_EQ(s.undo.entries.size(), 1u) << "the meld just laid can still be taken back";
}

INSTANTIATE_TEST_SUITE_P(SavedGame, Damaged, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

// ---- Saves that are refused -------------------------------------------------

struct Refusal {
  const char* name;
  Table::Deal deal;
  std::string moves;
  std::string message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class Refused : public ::testing::TestWithParam<Refusal> {
 protected:
  // Deals the case's cards and plays its moves up to the point where a save is refused, then drops
  // their output.
  void SetUp() override {
    table.DealHand(GetParam().deal);
    table.Run(GetParam().moves);
    table.TakeOutput();
  }
  TempFolder folder;
  Table table;
};

TEST_P(Refused, TheSaveCommandShowsWhyAndWritesNothing) {
  const std::string file = folder.File("refused.mel");
  table.Run("save " + file);
  EXPECT_EQ(table.TakeOutput(), "message information " + GetParam().message + "\n");
  // Not even a partial file appears under the name.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_P(Refused, TheAutosaveAtExitWritesNothingAndKeepsTheOldFile) {
  const std::string autosave = folder.File("autosave.mel");
  WriteFile(autosave, "the game saved before");
  // resumePending with no dialog function makes the silent autosave, which goes to autosave.mel in
  // the folder.
  SaveContext context = folder.Context();
  context.resumePending = true;
  // Refused silently: false, no output, and the earlier autosave untouched.
  EXPECT_FALSE(SaveGame(table.game(), context, {}));
  EXPECT_EQ(table.TakeOutput(), "") << "silently";
  EXPECT_EQ(ReadFile(autosave), "the game saved before");
  // Pending is cleared even though nothing was written.
  EXPECT_FALSE(context.resumePending);
}

// The two refused moments: while the discard pile is being taken, and with a meld of only two
// cards on the table.
INSTANTIATE_TEST_SUITE_P(
    SavedGame, Refused,
    ::testing::Values(Refusal{"WhileTakingThePile", {.human = "9S 9H KS KS KC AS", .pile = "9C"}, "take",
                              "A game cannot be saved while taking the discard pile"},
                      Refusal{"WithAShortMeld", {.human = "9S 9H KS", .next = "QH"}, "draw\nmeld 9S\nmeld 9H",
                              "This game cannot be saved now because your meld is incorrect"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// ---- Silent saves, the file dialog, and failures ---------------------------

TEST(SavedGame, SilentSaveGoesToTheAutosaveOrToTheFileKept) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  {
    // Without keepResumeFile the silent save goes to autosave.mel in the folder, and the context
    // records it as the resume file.
    SaveContext context = folder.Context();
    context.resumePending = true;
    EXPECT_TRUE(SaveGame(t.game(), context, {}));
    EXPECT_EQ(context.resumeFile, folder.File("autosave.mel"));
    EXPECT_FALSE(context.resumePending);
  }
  {
    SaveContext context = folder.Context();
    context.resumePending = true;
    // keepResumeFile makes the save go to the resume file already set.
    context.keepResumeFile = true;
    context.resumeFile = folder.File(MakeSaveFileName("Ann_Bob"));
    EXPECT_TRUE(SaveGame(t.game(), context, {}));
  }
  // Neither silent save prints anything.
  EXPECT_EQ(t.TakeOutput(), "");
  for (const char* name : {"autosave.mel", "Ann_Bob.mel"}) {
    Table other(8);
    other.DealHand({});
    other.Run("load " + folder.File(name));
    EXPECT_EQ(SavedContent(other.s()), SavedContent(t.s())) << name;
  }
}

TEST(SavedGame, TheFirstAutosaveMakesTheDataFolder) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  SaveContext context = folder.Context();
  // The data folder does not exist yet; the first autosave creates it.
  context.programFolder /= "not yet made";
  context.resumePending = true;
  EXPECT_TRUE(SaveGame(t.game(), context, {}));
  EXPECT_TRUE(std::filesystem::exists(context.programFolder / "autosave.mel"));
}

TEST(SavedGame, TheSaveDialogProposesAFileAndMayBeCancelled) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  // With no player name the proposal is player.mel, and a character no file name holds, like the
  // question mark, is left out.
  for (const auto& [player, proposal] : std::vector<std::pair<std::string, std::string>>{
           {"", "player.mel"}, {"Ann", "Ann.mel"}, {"Dr. Who?", "Dr. Who.mel"}}) {
    SaveContext context = folder.Context();
    context.currentPlayerName = player;
    std::string proposed;
    // The dialog is handed the proposal; returning nothing means Cancel, and SaveGame then returns
    // false.
    EXPECT_FALSE(SaveGame(t.game(), context, [&](const std::string& p) {
      proposed = p;
      return std::optional<std::string>();
    }));
    EXPECT_EQ(proposed, proposal);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "Cancel writes nothing";
}

TEST(SavedGame, AFileThatCannotBeReplacedIsReportedAndLeftAlone) {
  TempFolder folder;
  const std::string target = folder.File("taken.mel");
  // A folder takes the chosen name, so the save can write its text but cannot put it in place.
  std::filesystem::create_directory(target);
  Table t;
  PlayIntoHand(t);
  SaveContext context = folder.Context();
  EXPECT_FALSE(SaveGame(t.game(), context, [&](const std::string&) { return std::optional<std::string>(target); }));
  const std::string out = t.TakeOutput();
  // The message starts with the path and a reason in brackets, then says the existing entry was
  // kept.
  EXPECT_EQ(out.rfind("message error The game could not be saved as " + target + " (", 0), 0u) << out;
  EXPECT_NE(out.find("A file of that name is left as it was."), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_directory(target));
  // Only the folder is there, so the save's temporary was cleared.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

// A saved game the player made write-protected is refused as editors refuse it: the save's
// error box, and the file as it was. Played by root, whom no permission bit stops, and by a user
// over root's file in a folder open to everyone, where a rename would still replace it.
TEST(SavedGame, AWriteProtectedFileIsRefusedAndLeftAlone) {
  namespace fs = std::filesystem;
  // Readable by everyone, writable by no one.
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // First as whoever runs the test, then in a child run as another user after the folder is opened
  // to everyone; in both, the permission bits alone have to stop the save, since a rename could
  // still replace the file.
  for (const bool asUser : {false, true}) {
    SCOPED_TRACE(asUser ? "as a user" : "as the test's own user");
    TempFolder folder;
    const std::string target = folder.File("kept.mel");
    WriteFile(target, "the old game");
    fs::permissions(target, readOnly);
    Table t;
    PlayIntoHand(t);
    t.TakeOutput();
    // Reports saved or refused and then the output to a stream, so one lambda serves both the
    // direct call and the child, which hands its report back.
    const auto save = [&](std::ostream& report) {
      SaveContext context = folder.Context();
      const bool saved =
          SaveGame(t.game(), context, [&](const std::string&) { return std::optional<std::string>(target); });
      report << (saved ? "saved\n" : "refused\n") << t.TakeOutput();
      return 0;
    };
    testing_support::ChildResult result;
    if (asUser) {
      testing_support::OpenToEveryone(folder.path().parent_path(), folder.path());
      result = testing_support::RunAsUser(save);
    } else {
      std::ostringstream report;
      result.status = save(report);
      result.report = report.str();
    }
    EXPECT_EQ(result.status, 0);
    // The message names the file twice: once as the target and once in the reason.
    EXPECT_EQ(result.report.rfind("refused\nmessage error The game could not be saved as " + target + " (" + target +
                                      " is write-protected",
                                  0),
              0u)
        << result.report;
    EXPECT_NE(result.report.find("A file of that name is left as it was."), std::string::npos) << result.report;
    EXPECT_EQ(ReadFile(target), "the old game");
    // The bits stay read-only, and the folder holds only the file.
    EXPECT_EQ(fs::status(target).permissions(), readOnly);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
  }
}

TEST(SavedGame, CheckSavedGameFileTellsWhetherToResume) {
  TempFolder folder;
  std::ostringstream out;
  ScriptHost quiet(out);
  SaveContext context = folder.Context();

  context.resumePending = true;
  // No file: resume is called off without a message.
  CheckSavedGameFile(quiet, context, folder.File("autosave.mel"));
  EXPECT_FALSE(context.resumePending) << "no file, no message";
  EXPECT_EQ(out.str(), "");

  // Seven letters, shorter than the magic word, so it is reported as foreign.
  WriteFile(folder.File("short.mel"), "Meldora");
  CheckSavedGameFile(quiet, context, folder.File("short.mel"));
  EXPECT_FALSE(context.resumePending);
  EXPECT_EQ(out.str(), "message information " + folder.File("short.mel") +
                           " : this file is not a Meldora saved game\n");

  // Only the magic word is checked here; what follows it is left for the load to judge.
  WriteFile(folder.File("magic.mel"), "MeldoraSavedGame and then anything");
  CheckSavedGameFile(quiet, context, folder.File("magic.mel"));
  EXPECT_TRUE(context.resumePending);
}

// A file that is there but cannot be read is not called a foreign one.
struct Unreadable {
  std::string name;
  // Makes the file unreadable and loads it; gives the driver's output.
  std::function<std::string(const TempFolder& folder, const std::string& file, Table& running)> load;
};

void PrintTo(const Unreadable& param, std::ostream* out) { *out << param.name; }

class UnreadableSavedGame : public ::testing::TestWithParam<Unreadable> {};

// The case's function gives the output followed by the state, so one comparison shows both the
// load error and an untouched game.
TEST_P(UnreadableSavedGame, ShowsTheLoadErrorAndLeavesTheRunningGameAlone) {
  TempFolder folder;
  const std::string file = folder.File("unreadable.mel");
  Table source;
  PlayIntoHand(source);
  source.Run("save " + file);
  Table running(5);
  running.DealHand({.human = "9S 9H 9C KS", .next = "QH"});
  // The running game has drawn, so its state differs from the source's.
  running.Run("draw");
  const std::string before = WholeState(running.s());
  running.TakeOutput();
  EXPECT_EQ(GetParam().load(folder, file, running),
            "message error An error occurred while loading the file; the game cannot be opened.\n" + before);
}

// Stands in for the writer of a pipe: should a load still wait on the pipe after a while, it
// opens the pipe's other end and closes it again, so that the test ends and can tell.
class PipeWriterStandIn {
 public:
  // thread_ is the last member, so the mutex, the condition and the flag exist before the thread
  // starts. It waits up to 5 seconds for the destructor's stop; otherwise it marks that it stepped
  // in and opens the pipe for writing without blocking, which lets a waiting open for reading go
  // on, and the close then gives that reader end of file. With no reader the open fails, which the
  // fd check allows.
  explicit PipeWriterStandIn(std::string pipe)
      : thread_([this, pipe = std::move(pipe)] {
          std::unique_lock lock(mutex_);
          if (stopped_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) return;
          released_ = true;
          const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) close(fd);
        }) {}
  // Sets the stop under the mutex and notifies, so a load that finished in time ends the thread at
  // once; join waits for it either way.
  ~PipeWriterStandIn() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }
  bool Released() const { return released_; }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  // Read by the test thread without the mutex, hence atomic.
  std::atomic<bool> released_{false};
  std::thread thread_;
};

INSTANTIATE_TEST_SUITE_P(
    SavedGame, UnreadableSavedGame,
    ::testing::Values(
        Unreadable{"AFolderInItsPlace",
                   [](const TempFolder&, const std::string& file, Table& running) {
                     // A folder at the file's path.
                     std::filesystem::remove(file);
                     std::filesystem::create_directory(file);
                     running.Run("load " + file);
                     return running.TakeOutput() + WholeState(running.s());
                   }},
        // A pipe has no end of its own: opening it waits for a writer.
        Unreadable{"APipeInItsPlace",
                   [](const TempFolder&, const std::string& file, Table& running) {
                     std::filesystem::remove(file);
                     // A named pipe at the path, open to its owner only.
                     EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
                     PipeWriterStandIn writer(file);
                     running.Run("load " + file);
                     return running.TakeOutput() + (writer.Released() ? "the load waited on the pipe\n" : "") +
                            WholeState(running.s());
                   }},
        // A device gives data without end, or none.
        Unreadable{"ADeviceInItsPlace",
                   [](const TempFolder&, const std::string& file, Table& running) {
                     std::filesystem::remove(file);
                     // /dev/zero gives zero bytes without end.
                     std::filesystem::create_symlink("/dev/zero", file);
                     running.Run("load " + file);
                     return running.TakeOutput() + WholeState(running.s());
                   }},
        // Root reads any file, so the load runs in a child that gives root up.
        Unreadable{"NoReadPermission",
                   [](const TempFolder& folder, const std::string& file, Table& running) {
                     // Opening the folder and its parent to everyone lets the other user reach the
                     // file, so only the missing read permission stops the load.
                     testing_support::OpenToEveryone(folder.path().parent_path(), folder.path());
                     // No permission bits at all.
                     std::filesystem::permissions(file, std::filesystem::perms::none);
                     const testing_support::ChildResult child =
                         testing_support::RunAsUser([&](std::ostream& report) {
                           running.Run("load " + file);
                           report << running.TakeOutput() << WholeState(running.s());
                           return 0;
                         });
                     EXPECT_EQ(child.status, 0);
                     // The child's output and state come back as its report.
                     return child.report;
                   }}),
    [](const ::testing::TestParamInfo<Unreadable>& param) { return param.param.name; });

// The temporary file of a save must not make the longest names too long.
TEST(SavedGame, AnyNameAFileMayHaveCanBeSaved) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  // The longest name this folder takes.
  const long longest = pathconf(folder.path().c_str(), _PC_NAME_MAX);
  // Three names near the limit: 244 characters, a long player name cut by MakeSaveFileName to 250
  // and given .mel, and one of exactly the longest length, 255 characters where that limit is 255.
  for (const std::string& name : {std::string(240, 'n') + ".mel", MakeSaveFileName(std::string(300, 'm')),
                                  std::string(static_cast<size_t>(longest) - 4, 'x') + ".mel"}) {
    SaveContext context = folder.Context();
    context.resumePending = true;
    // keepResumeFile makes the silent save write to resumeFile.
    context.keepResumeFile = true;
    context.resumeFile = folder.File(name);
    EXPECT_TRUE(SaveGame(t.game(), context, {})) << name.size() << ": " << t.TakeOutput();
    Table other(8);
    other.DealHand({});
    other.Run("load " + folder.File(name));
    EXPECT_EQ(SavedContent(other.s()), SavedContent(t.s())) << name.size();
  }
}

TEST(SavedGame, ResumeAtStartLoadsWithoutDialogOrRepaint) {
  TempFolder folder;
  Table t;
  PlayIntoHand(t);
  SaveContext atExit = folder.Context();
  atExit.resumePending = true;
  ASSERT_TRUE(SaveGame(t.game(), atExit, {}));

  Table next(6);
  // Drops the startup output so only the load's is checked.
  next.TakeOutput();
  SaveContext atStart = folder.Context();
  // A load at startup, from the autosave written above.
  atStart.startingUp = true;
  atStart.resumeFile = folder.File("autosave.mel");
  // The check finds the magic word and sets resume pending; LoadGame, with no dialog function,
  // then loads the resume file and clears it.
  CheckSavedGameFile(next.game().host, atStart, atStart.resumeFile);
  ASSERT_TRUE(atStart.resumePending);
  EXPECT_TRUE(LoadGame(next.game(), atStart, {}));
  EXPECT_FALSE(atStart.resumePending);
  EXPECT_EQ(SavedContent(next.s()), SavedContent(t.s()));
  EXPECT_EQ(next.TakeOutput().find("repaint"), std::string::npos);
}

TEST(SavedGame, WhenTheComputerIsToMoveItsTurnBegins) {
  TempFolder folder;
  const std::string file = folder.File("computer.mel");
  Table source;
  PlayIntoHand(source, true);
  source.Run("save " + file);
  {
    Table t(3);  // the scripted opponent plays no turn of its own: the seat waits for it
    t.DealHand({});
    // The load leaves the opponent to move at the draw and prints the computer's turn.
    t.Run("load " + file);
    EXPECT_TRUE(t.s().opponentsTurn);
    EXPECT_EQ(t.s().opponentPhase, kPhaseDraw);
    EXPECT_TRUE(t.Printed("phase 8 It's the computer's turn"));
  }
  {
    Table t(3);
    t.DealHand({});
    // With the beginner opponent the computer plays its turn as soon as the load ends, so the
    // position no longer matches the saved one.
    t.Run("opponent beginner\nload " + file);
    EXPECT_FALSE(t.s().opponentsTurn) << "the computer played its turn and handed it back";
    EXPECT_EQ(t.s().turnPhase, kPhaseDraw);
    EXPECT_NE(SavedContent(t.s()), SavedContent(source.s()));
  }
}

TEST(SavedGame, BothSeatsWaitingBecomesTheOpponentsDraw) {
  TempFolder folder;
  const std::string file = folder.File("waiting.mel");
  Table source;
  PlayIntoHand(source, true);
  source.Run("save " + file);
  // The second-to-last field is the turn phase, 8 while the opponent is to move; the last is the
  // opponent's phase.
  std::vector<std::string> fields = Fields(ReadFile(file));
  ASSERT_EQ(fields.end()[-2], "8") << "the opponent's turn";
  // Both seats now wait for each other; the load turns this into the opponent to draw.
  fields.back() = "8";
  WriteFile(file, JoinFields(fields));
  Table t(3);
  t.DealHand({});
  t.Run("load " + file);
  EXPECT_EQ(t.s().turnPhase, kPhaseOpponent);
  EXPECT_EQ(t.s().opponentPhase, kPhaseDraw);
}

TEST(SavedGame, InANetworkMatchTheLoadIsAskedForAndSentNotPlayed) {
  TempFolder folder;
  const std::string file = folder.File("match.mel");
  Table source;
  PlayIntoHand(source, true);
  source.Run("save " + file);

  Table t(3);
  t.DealHand({});
  t.Run("opponent beginner");
  // A network game in progress makes the load ask first.
  t.s().networkGameActive = true;
  t.s().gameInProgress = true;
  const std::string before = WholeState(t.s());
  t.TakeOutput();
  // answer no scripts the reply to the confirmation, so the load stops and nothing changes.
  t.Run("answer no\nload " + file);
  EXPECT_EQ(t.TakeOutput(),
            "message confirmation You have a network game running. Are you sure you want to load a game? -> no\n");
  EXPECT_EQ(WholeState(t.s()), before);

  t.Run("load " + file);
  const std::string out = t.TakeOutput();
  // The load is sent to the peer as a send LOADGAME line, and the opponent's turn stays open for
  // the peer even though the beginner opponent is set.
  EXPECT_NE(out.find("send LOADGAME "), std::string::npos) << out;
  EXPECT_TRUE(t.s().opponentsTurn) << "the peer plays the seat, not the computer";
}

struct FileNameCase {
  std::string name;
  std::string file;
};

TEST(MakeSaveFileName, LeavesOutWhatNoFileNameHoldsAndStopsAt250) {
  const std::string long250(250, 'a');
  // Characters no file name holds are dropped, the slash among them, so a name cannot climb out of
  // the folder: ../../etc/x keeps only its dots and letters, and an empty name gives .mel alone.
  // In the last case the question mark, asterisk and colon go first, leaving 249 a's and bcc, 252
  // characters, and the cut at 250 keeps 249 a's and b.
  const std::vector<FileNameCase> cases = {
      {"Ann", "Ann.mel"},
      {"Ann_Bob", "Ann_Bob.mel"},
      {"a\"b*c:d<e>f?g\\h", "abcdefgh.mel"},
      {"../../etc/x", "....etcx.mel"},
      {"", ".mel"},
      {long250 + "bbb", long250 + ".mel"},
      {"?" + std::string(249, 'a') + "*:b" + "cc", std::string(249, 'a') + "b.mel"},
  };
  for (const FileNameCase& c : cases) EXPECT_EQ(MakeSaveFileName(c.name), c.file) << c.name;
}

}  // namespace
}  // namespace meldora::testing
