// The saved-game text: numbers in decimal, each followed by one space, the
// piles one record a line (CR LF), the turn state on the last line.
#include "core/savegame/saved_game_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "core/rules/game.h"

namespace meldora {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// A pile's key is K = v + 399 with a fresh v of 0..999: never below 399, so
// every divisor (code + 1, rank + 1) is smaller than K and no quotient is 0.
constexpr int kKeyOffset = 399;
constexpr int kKeyChoices = 1000;

// Positions of any real table are far inside this; the bound keeps a damaged
// file from overflowing the arithmetic that moves cards between table sizes.
constexpr std::int64_t kCoordinateLimit = 32767;
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Spacing of the opponent's hand: closed, and shown open.
constexpr int kClosedHandStep = 10;
constexpr int kOpenHandStep = 12;

// ---- Writing ----------------------------------------------------------------

void PutPile(std::string& out, const CardPile& pile, Random& random, bool withColumns) {
  const int v = random.Below(kKeyChoices);
  const int key = v + kKeyOffset;
  PutNumber(out, v);
  PutNumber(out, pile.count);
  for (const Card& c : pile) {
    PutNumber(out, key / (c.code + 1));
    PutNumber(out, key / (c.rank + 1));
    PutNumber(out, c.x);
    PutNumber(out, c.y);
    PutNumber(out, c.points);
    PutNumber(out, c.faceUp ? 1 : 0);
    PutNumber(out, c.deck);
    PutNumber(out, key % (c.code + 1));
    PutNumber(out, key % (c.rank + 1));
  }
  if (withColumns) {
    for (const ColumnOrigin& origin : pile.columns) {
      PutNumber(out, origin.x);
      PutNumber(out, origin.y);
    }
  }
  out += kLineBreak;
}

void PutSummary(std::string& out, const MeldSummary& m) {
  PutSummaryNumbers(out, m);
  out += kLineBreak;
}

void PutTurnState(std::string& out, const GameState& s) {
  for (bool flag : {s.pileFrozen, s.hasDrawn, s.topCardPending, s.mustMeldTopCard, s.blackThreesAllowed,
                    s.gameInProgress, s.showOpponentCards})
    PutNumber(out, flag ? 1 : 0);
  PutNumber(out, s.meldCountBeforeTake);
  PutNumber(out, s.naturalsBeforeTake);
  PutNumber(out, s.naturalsRequired ? 1 : 0);
  for (std::int32_t n : {s.opponentHandStep, s.opponentMeldPoints, s.opponentTotal, s.humanTotal, s.humanMinimumMeld,
                         static_cast<std::int32_t>(s.turnPhase), static_cast<std::int32_t>(s.opponentPhase)})
    PutNumber(out, n);
}

// ---- Reading ----------------------------------------------------------------

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Reads numbers separated by any run of spaces and line breaks. A number that
// is missing, is not plain decimal or lies outside its field's range spoils
// the reader; from then on every read yields the low end of its range, so
// that arithmetic on the values read stays harmless until the caller checks.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  std::int64_t Read(std::int64_t low, std::int64_t high) {
    SkipSeparators();
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_])) ++pos_;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    ok_ = ok_ && error == std::errc() && end == last && value >= low && value <= high;
    return ok_ ? value : low;
  }
  int ReadInt(std::int64_t low, std::int64_t high) { return static_cast<int>(Read(low, high)); }
  // 0/1 items: every value but 0 counts as set.
  bool Flag() { return Read(kInt32Min, kInt32Max) != 0; }
  int Coordinate() { return ReadInt(-kCoordinateLimit, kCoordinateLimit); }
  int Score() { return ReadInt(-kScoreLimit, kScoreLimit); }

  bool ok() const { return ok_; }
  bool OnlySeparatorsLeft() {
    SkipSeparators();
    return pos_ == text_.size();
  }

 private:
  void SkipSeparators() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The value v whose disguise under `key` is the pair (key div (v + 1), key
// mod (v + 1)); -1 when the pair is no such disguise.
int Undisguise(int key, std::int64_t quotient, std::int64_t remainder) {
  if (quotient < 1 || remainder < 0 || remainder >= key) return -1;
  const std::int64_t divisor = (key - remainder) / quotient;
  if (divisor < 1 || key / divisor != quotient || key % divisor != remainder) return -1;
  return static_cast<int>(divisor - 1);
}

bool ReadCard(NumberReader& in, int key, Card& card) {
  const std::int64_t codeQuotient = in.Read(1, key);
  const std::int64_t rankQuotient = in.Read(1, key);
  const int x = in.Coordinate();
  const int y = in.Coordinate();
  const int points = in.ReadInt(kInt32Min, kInt32Max);
  const bool faceUp = in.Flag();
  const int deck = in.ReadInt(0, 1);
  const std::int64_t codeRemainder = in.Read(0, key - 1);
  const std::int64_t rankRemainder = in.Read(0, key - 1);
  const int code = Undisguise(key, codeQuotient, codeRemainder);
  const int rank = Undisguise(key, rankQuotient, rankRemainder);
  // Only 1..53 are cards, and a card's rank and points follow from its code.
  if (!in.ok() || code < 1 || code > kJoker || rank != RankValueOf(code) || points != CardPoints(code)) return false;
  card = NewCard(code, deck);
  card.x = x;
  card.y = y;
  card.faceUp = faceUp ? 1 : 0;
  return true;
}

bool ReadPile(NumberReader& in, CardPile& pile, bool withColumns) {
  const int key = in.ReadInt(0, kKeyChoices - 1) + kKeyOffset;
  const int count = in.ReadInt(0, kDeckSize);
  for (int i = 0; i < count; ++i)
    if (!ReadCard(in, key, pile.cards[i])) return false;
  pile.count = static_cast<std::uint8_t>(count);
  if (withColumns) {
    for (ColumnOrigin& origin : pile.columns) {
      origin.x = in.Coordinate();
      origin.y = in.Coordinate();
    }
  }
  return in.ok();
}

bool ReadPiles(NumberReader& in, GameState& s) {
  for (CardPile* pile : {&s.stock, &s.opponentHand, &s.discardPile, &s.discardSnapshot})
    if (!ReadPile(in, *pile, false)) return false;
  for (CardPile* pile : {&s.opponentMelds, &s.humanHand, &s.humanMelds, &s.humanHandSnapshot, &s.humanMeldsSnapshot})
    if (!ReadPile(in, *pile, true)) return false;
  return true;
}

// Entry 0 of the arrays is not stored and keeps its value.
bool ReadSummary(NumberReader& in, MeldSummary& m) {
  m.canastaCount = in.ReadInt(0, kColumns);
  for (int c = 1; c < kColumns; ++c) m.canastaKind[c] = static_cast<std::uint8_t>(in.ReadInt(kNoCanasta, kWildCanasta));
  for (int c = 1; c < kColumns; ++c) m.naturalCount[c] = static_cast<std::uint8_t>(in.ReadInt(0, kDeckSize));
  return in.ok();
}

bool ReadSummaries(NumberReader& in, GameState& s) {
  return ReadSummary(in, s.humanMeldInfo) && ReadSummary(in, s.opponentMeldInfo) &&
         ReadSummary(in, s.humanMeldInfoSnapshot);
}

bool ReadTurnState(NumberReader& in, GameState& s) {
  s.pileFrozen = in.Flag();
  s.hasDrawn = in.Flag();
  s.topCardPending = in.Flag();
  s.mustMeldTopCard = in.Flag();
  s.blackThreesAllowed = in.Flag();
  s.gameInProgress = in.Flag();
  s.showOpponentCards = in.Flag();
  s.meldCountBeforeTake = in.ReadInt(0, kDeckSize);
  s.naturalsBeforeTake = in.ReadInt(0, kDeckSize);
  s.naturalsRequired = in.Flag();
  s.opponentHandStep = in.ReadInt(kClosedHandStep, kOpenHandStep);
  s.opponentMeldPoints = in.Score();
  s.opponentTotal = in.Score();
  s.humanTotal = in.Score();
  s.humanMinimumMeld = in.Score();
  s.turnPhase = static_cast<Phase>(in.ReadInt(kPhaseDraw, kPhaseHandOver));
  s.opponentPhase = static_cast<Phase>(in.ReadInt(kPhaseDraw, kPhaseHandOver));
  return in.ok() && (s.opponentHandStep == kClosedHandStep || s.opponentHandStep == kOpenHandStep);
}

// The table holds the two packs exactly once; the turn snapshots copy a part
// of it and hold no card more often than the packs do.
bool CardsAreTheDeck(const GameState& s) {
  return CountCardsWithinDeck({&s.stock, &s.opponentHand, &s.discardPile, &s.opponentMelds, &s.humanHand,
                               &s.humanMelds}) == kDeckSize &&
         CountCardsWithinDeck({&s.discardSnapshot, &s.humanHandSnapshot, &s.humanMeldsSnapshot}) >= 0;
}

void SettleTurn(GameState& s) {
  s.mayDraw = !s.hasDrawn;
  // Both seats waiting for each other would stall the game.
  if (s.opponentPhase == kPhaseOpponent && s.turnPhase == kPhaseOpponent) s.opponentPhase = kPhaseDraw;
}

// The cards lie where the saved table size put them; each keeps its column and
// its place in the column on the current table.
void MoveIntoCurrentTable(GameState& s, int savedSize, int clientWidth) {
  const TableGeometry current = s.geometry;
  if (savedSize == current.resolution) return;
  const TableSize& saved = kTableSizes[savedSize];
  const int width = clientWidth > 0 ? clientWidth : current.windowWidth;
  // No table is narrower than its fourteen columns of cards.
  const int savedWidth = std::max(width + saved.windowWidth - current.windowWidth, kColumns * saved.cardWidth);
  MoveCardsToGeometry(s, ComputeTableGeometry(savedSize, savedWidth), current);
}

}  // namespace

void PutNumber(std::string& out, std::int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
  out += ' ';
}

// Entry 0 of the arrays belongs to no meld column and is not stored.
void PutSummaryNumbers(std::string& out, const MeldSummary& m) {
  PutNumber(out, m.canastaCount);
  for (int c = 1; c < kColumns; ++c) PutNumber(out, m.canastaKind[c]);
  for (int c = 1; c < kColumns; ++c) PutNumber(out, m.naturalCount[c]);
}

std::string WriteSavedGame(const GameState& s, Random& random) {
  std::string out;
  out.reserve(16 * 1024);
  out += kSavedGameMagic;
  out += ' ';
  PutNumber(out, kSavedGameVersion);
  PutNumber(out, s.geometry.resolution);
  for (const CardPile* pile : {&s.stock, &s.opponentHand, &s.discardPile, &s.discardSnapshot})
    PutPile(out, *pile, random, false);
  for (const CardPile* pile :
       {&s.opponentMelds, &s.humanHand, &s.humanMelds, &s.humanHandSnapshot, &s.humanMeldsSnapshot})
    PutPile(out, *pile, random, true);
  for (const MeldSummary* summary : {&s.humanMeldInfo, &s.opponentMeldInfo, &s.humanMeldInfoSnapshot})
    PutSummary(out, *summary);
  PutTurnState(out, s);
  return out;
}

ReadOutcome ReadSavedGame(std::string_view text, int clientWidth, GameState& scratch) {
  if (!text.starts_with(kSavedGameMagic)) return ReadOutcome::Damaged;
  NumberReader in(text.substr(kSavedGameMagic.size()));
  const std::int64_t version = in.Read(kInt32Min, kInt32Max);
  if (!in.ok()) return ReadOutcome::Damaged;
  if (version != kSavedGameVersion) return ReadOutcome::WrongVersion;
  const int savedSize = in.ReadInt(0, static_cast<std::int64_t>(kTableSizes.size()) - 1);
  const bool whole = ReadPiles(in, scratch) && ReadSummaries(in, scratch) && ReadTurnState(in, scratch) &&
                     in.OnlySeparatorsLeft();
  if (!whole || !CardsAreTheDeck(scratch)) return ReadOutcome::Damaged;
  SettleTurn(scratch);
  MoveIntoCurrentTable(scratch, savedSize, clientWidth);
  return ReadOutcome::Loaded;
}

int CountCardsWithinDeck(std::initializer_list<const CardPile*> piles) {
  std::array<std::array<int, kJoker + 1>, 2> seen{};
  int total = 0;
  for (const CardPile* pile : piles) {
    for (const Card& c : *pile) {
      // Per pack: each of the 52 cards once, the joker twice.
      const int copiesInPack = c.code == kJoker ? 2 : 1;
      if (c.code < 1 || c.code > kJoker || c.deck > 1 || ++seen[c.deck][c.code] > copiesInPack) return -1;
      ++total;
    }
  }
  return total;
}

}  // namespace meldora
