// The "LOADGAME" command's payload: the sender's table after a load, and the
// receiver's table built from it with the seats exchanged.
#include "core/savegame/load_game_payload.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/savegame/saved_game_format.h"

namespace meldora {

namespace {

// Ends every pile and summary section; the turn numbers come last and carry no end mark, so a full
// payload holds 12 of these and splits into 13 sections.
constexpr char kSectionEnd = '\xFE';
constexpr int kSections = 13;
// Decoding a card character subtracts this base, then 64 more for the second pack: character 97
// gives 65, which is above 64, so deck 1, code 1.
constexpr int kCardCharBase = 32;
constexpr int kSecondPackOffset = 64;

// The sections in the order they travel, named from the sender's side.
enum Section : int {
  kStock, kSenderOpponentHand, kDiscardPile, kDiscardSnapshot,
  kSenderOpponentMelds, kSenderHand, kSenderMelds, kHandSnapshot, kMeldsSnapshot,
  kSenderMeldInfo, kSenderOpponentMeldInfo, kMeldInfoSnapshot,
  kTurn,
};
// Piles from this section on give each wild card's meld column after its character; the first four
// never do.
constexpr int kFirstPileWithColumns = kSenderOpponentMelds;
// Sections 0 to 8 are piles, which leaves the three summaries and the turn line for the 13
// sections.
constexpr int kPileSections = kMeldsSnapshot + 1;

// ---- Building ---------------------------------------------------------------

// A wild card lies in the column of the meld it joined, which its rank does not tell.
void PutCards(std::string& out, const GameState& s, const CardPile& pile, bool withWildColumns) {
  for (const Card& c : pile) {
    out += CardCodeChar(c, true);
    // PutNumber ends the column with a blank, which ReadNumber needs to find the end of the
    // number.
    if (withWildColumns && c.IsWild()) PutNumber(out, MeldColumnOf(s, c));
  }
  out += kSectionEnd;
}

void PutSummary(std::string& out, const MeldSummary& m) {
  PutSummaryNumbers(out, m);
  out += kSectionEnd;
}

// ---- Receiving --------------------------------------------------------------

struct ReceivedPile {
  CardPile pile;
  // columns[i] is the meld column of pile.cards[i]: the card's rank, or the number sent for a wild
  // card.
  std::array<int, kDeckSize> columns{};
};

struct ReceivedTurn {
  // Raw values as sent, each range-checked by ReadTurn before TakeOverTurn casts or compares them.
  int pileFrozen = 0;
  int senderPhase = 0;
  int senderOpponentPhase = 0;
  int senderMeldPoints = 0;
  int senderTotal = 0;
  int senderOpponentTotal = 0;
};

struct ReceivedTable {
  std::array<ReceivedPile, kPileSections> piles;
  MeldSummary senderMeldInfo;
  MeldSummary senderOpponentMeldInfo;
  ReceivedTurn turn;
};

std::vector<std::string_view> SplitSections(std::string_view payload) {
  std::vector<std::string_view> sections;
  for (size_t start = 0;;) {
    // For the last section find gives npos, and substr then takes everything that is left.
    const size_t end = payload.find(kSectionEnd, start);
    sections.push_back(payload.substr(start, end - start));
    if (end == std::string_view::npos) return sections;
    start = end + 1;
  }
}

// A decimal number followed by one blank, in [low, high].
bool ReadNumber(std::string_view text, size_t& pos, int low, int high, int& value) {
  const size_t blank = text.find(' ', pos);
  if (blank == std::string_view::npos) return false;
  const char* last = text.data() + blank;
  // from_chars takes no leading blank or plus sign, and end must reach the blank, so "12x " and "
  // 12 " both fail.
  const auto [end, error] = std::from_chars(text.data() + pos, last, value);
  if (error != std::errc() || end != last || value < low || value > high) return false;
  pos = blank + 1;
  return true;
}

// Card characters are 32 + code, plus 64 for the second pack.
bool ReadCards(std::string_view text, bool withWildColumns, ReceivedPile& received) {
  CardPile& pile = received.pile;
  for (size_t pos = 0; pos < text.size();) {
    const int value = static_cast<unsigned char>(text[pos++]) - kCardCharBase;
    // A value of exactly 64 stays in deck 0 and is then rejected because its code is above the
    // joker.
    const int deck = value > kSecondPackOffset ? 1 : 0;
    const int code = value - deck * kSecondPackOffset;
    // A pile with more cards than the deck is refused before cards[] could overflow.
    if (code < 1 || code > kJoker || pile.count == kDeckSize) return false;
    const Card card = NewCard(code, deck);
    // A natural card lies in the column of its rank, so only wild cards need a number.
    int column = card.rank;
    if (withWildColumns && card.IsWild() && !ReadNumber(text, pos, 0, kColumns - 1, column)) return false;
    received.columns[pile.count] = column;
    PushCard(pile, card);
  }
  return true;
}

bool ReadSummary(std::string_view text, MeldSummary& m) {
  size_t pos = 0;
  // Entry 0 of each array belongs to no column and is neither sent nor read here.
  bool ok = ReadNumber(text, pos, 0, kColumns, m.canastaCount);
  for (int c = 1; ok && c < kColumns; ++c) {
    int kind = 0;
    ok = ReadNumber(text, pos, kNoCanasta, kWildCanasta, kind);
    m.canastaKind[c] = static_cast<std::uint8_t>(kind);
  }
  for (int c = 1; ok && c < kColumns; ++c) {
    int naturals = 0;
    ok = ReadNumber(text, pos, 0, kDeckSize, naturals);
    m.naturalCount[c] = static_cast<std::uint8_t>(naturals);
  }
  // Leftover text after the last number means the section does not have this layout.
  return ok && pos == text.size();
}

bool ReadTurn(std::string_view text, ReceivedTurn& turn) {
  size_t pos = 0;
  return ReadNumber(text, pos, 0, 1, turn.pileFrozen) &&
         ReadNumber(text, pos, kPhaseDraw, kPhaseHandOver, turn.senderPhase) &&
         ReadNumber(text, pos, kPhaseDraw, kPhaseHandOver, turn.senderOpponentPhase) &&
         ReadNumber(text, pos, -kScoreLimit, kScoreLimit, turn.senderMeldPoints) &&
         ReadNumber(text, pos, -kScoreLimit, kScoreLimit, turn.senderTotal) &&
         ReadNumber(text, pos, -kScoreLimit, kScoreLimit, turn.senderOpponentTotal) && pos == text.size();
}

bool ReadTable(std::string_view payload, ReceivedTable& table) {
  const std::vector<std::string_view> sections = SplitSections(payload);
  // A payload with a trailing 0xFE or a missing section gives a count other than 13.
  if (sections.size() != kSections) return false;
  for (int i = 0; i < kPileSections; ++i)
    if (!ReadCards(sections[i], i >= kFirstPileWithColumns, table.piles[i])) return false;
  MeldSummary unused;  // the sender's snapshot: checked, not kept
  if (!ReadSummary(sections[kSenderMeldInfo], table.senderMeldInfo) ||
      !ReadSummary(sections[kSenderOpponentMeldInfo], table.senderOpponentMeldInfo) ||
      !ReadSummary(sections[kMeldInfoSnapshot], unused) || !ReadTurn(sections[kTurn], table.turn))
    return false;
  const auto pile = [&table](Section section) { return &table.piles[section].pile; };
  // Only the six live piles must hold the two packs exactly; the snapshot piles are checked only
  // for their card characters.
  return CountCardsWithinDeck({pile(kStock), pile(kSenderOpponentHand), pile(kDiscardPile), pile(kSenderOpponentMelds),
                               pile(kSenderHand), pile(kSenderMelds)}) == kDeckSize;
}

void LayAt(CardPile& pile, Card card, int x, int y, bool faceUp) {
  card.x = x;
  card.y = y;
  card.faceUp = faceUp ? 1 : 0;
  PushCard(pile, card);
}

// A canasta lies squared: its first card takes the column's first place and
// the others stack on it, as the sender's canasta lies.
void LayOutMelds(CardPile& melds, const ReceivedPile& received, const MeldSummary& info, bool growsDown) {
  // Tracks which columns already hold a card, so only the second and later cards of a canasta
  // stack on the first.
  std::array<bool, kColumns> started{};
  for (int i = 0; i < received.pile.count; ++i) {
    Card card = received.pile.cards[i];
    const int column = received.columns[i];
    card.faceUp = 1;
    // growsDown is true for the human's melds and false for the opponent's, the same directions
    // SpreadColumn uses.
    PlaceAtColumn(melds, growsDown, info.canastaKind[column] != kNoCanasta && started[column], card, column);
    started[column] = true;
    PushCard(melds, card);
  }
}

void EmptyTurnSnapshots(GameState& s) {
  s.discardSnapshot.count = 0;
  s.humanHandSnapshot.count = 0;
  s.humanMeldsSnapshot.count = 0;
  ClearMeldSummary(s.humanMeldInfoSnapshot);
}

void LayOutTable(Game& g, const ReceivedTable& t) {
  GameState& s = g.state;
  const TableGeometry& geo = s.geometry;
  for (const Card& c : t.piles[kStock].pile) LayAt(s.stock, c, geo.leftMargin, geo.stockY, false);
  // The sender's opponent is this side's human, so that hand is laid face up in columns.
  for (Card c : t.piles[kSenderOpponentHand].pile) {
    c.faceUp = 1;
    PlaceInColumn(s.humanHand, true, false, c);
    PushCard(s.humanHand, c);
  }
  for (const Card& c : t.piles[kDiscardPile].pile) LayAt(s.discardPile, c, geo.leftMargin, geo.discardY, true);
  // The sender's own hand becomes this side's computer hand.
  for (const Card& c : t.piles[kSenderHand].pile) AddToComputerHand(g, c, false);
  // The summary is set before LayOutMelds, which reads its canasta kinds to decide which cards
  // stack.
  s.opponentMeldInfo = t.senderMeldInfo;
  LayOutMelds(s.opponentMelds, t.piles[kSenderMelds], s.opponentMeldInfo, false);
  s.humanMeldInfo = t.senderOpponentMeldInfo;
  LayOutMelds(s.humanMelds, t.piles[kSenderOpponentMelds], s.humanMeldInfo, true);
}

void TakeOverTurn(Game& g, const ReceivedTurn& turn) {
  GameState& s = g.state;
  s.pileFrozen = turn.pileFrozen == 1;
  // The sender's phase becomes the opponent's here, and the sender's opponent phase becomes this
  // side's.
  s.opponentPhase = static_cast<Phase>(turn.senderPhase);
  s.stockExhausted = s.stock.Empty();  // before the phase, which shows the "End Hand" button
  SetPhase(g, static_cast<Phase>(turn.senderOpponentPhase));
  s.opponentMeldPoints = turn.senderMeldPoints;
  s.opponentTotal = turn.senderTotal;
  s.humanTotal = turn.senderOpponentTotal;
  // Example: a sender opponent phase of kPhaseDraw gives hasDrawn false and mayDraw true.
  s.hasDrawn = s.turnPhase != kPhaseDraw && s.turnPhase != kPhaseOpponent;
  s.mayDraw = !s.hasDrawn;
  s.opponentsTurn = s.turnPhase == kPhaseOpponent;
  s.humanMinimumMeld = InitialMeldMinimum(s.humanTotal);
  // Counted after LayOutTable, since it reads the human melds just laid.
  s.humanPointsBeforeTurn = HumanMeldPoints(s, true);
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
}

}  // namespace

std::string BuildLoadGamePayload(const GameState& state) {
  GameState s = state;  // the melded points are counted on a copy: counting updates the tallies
  std::string out;
  // The piles go out in the order of the Section enum; ReadTable relies on that order.
  for (const CardPile* pile : {&s.stock, &s.opponentHand, &s.discardPile, &s.discardSnapshot})
    PutCards(out, s, *pile, false);
  for (const CardPile* pile :
       {&s.opponentMelds, &s.humanHand, &s.humanMelds, &s.humanHandSnapshot, &s.humanMeldsSnapshot})
    PutCards(out, s, *pile, true);
  for (const MeldSummary* summary : {&s.humanMeldInfo, &s.opponentMeldInfo, &s.humanMeldInfoSnapshot})
    PutSummary(out, *summary);
  // The turn numbers end the payload with no 0xFE after them.
  for (int n : {s.pileFrozen ? 1 : 0, static_cast<int>(s.turnPhase), static_cast<int>(s.opponentPhase), HumanMeldPoints(s, true), s.humanTotal,
                s.opponentTotal})
    PutNumber(out, n);
  return out;
}

bool ApplyLoadGamePayload(Game& g, const std::string& payload) {
  // Read whole before anything changes: a damaged payload leaves the table alone.
  ReceivedTable table;
  if (!ReadTable(payload, table)) return false;
  GameState& s = g.state;
  // ResetHand comes first so the received cards are laid on an empty table.
  ResetHand(g);
  // The received snapshot piles are not used, so this side's turn snapshots start empty.
  EmptyTurnSnapshots(s);
  // A loaded table lies as it was played, not fanned out as after a deal.
  s.pileSpread = false;
  LayOutTable(g, table);
  TakeOverTurn(g, table.turn);
  g.host.RepaintTable();
  return true;
}

}  // namespace meldora
