#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace meldora {

// Card codes: 1..52 = suit * 13 + rankIndex + 1 (spade, club, diamond, heart;
// ranks 2..ace), 53 = joker.
using CardCode = std::uint8_t;

inline constexpr CardCode kJoker = 53;
inline constexpr int kDeckSize = 108;
inline constexpr int kColumns = 14;
inline constexpr int kCardStep = 12;  // pixels between cards of one column

// Rank values index every per-rank table and the columns of hands and melds.
enum RankValue : int {
  kRankJoker = 0,
  kRankDeuce = 1,
  kRankThree = 2,
  kRankFour = 3,
  kRankKing = 12,
  kRankAce = 13,
};

inline constexpr int kWildColumn = 1;   // the wild-card canasta
inline constexpr int kThreesColumn = 2; // red threes, and black threes when going out

struct Card {
  CardCode code = 0;
  std::uint8_t rank = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t points = 0;
  std::uint8_t faceUp = 0;
  std::uint8_t deck = 0;

  bool IsWild() const { return rank < kRankThree; }
  bool IsRedThree() const { return code == 28 || code == 41; }
  bool IsBlackThree() const { return code == 2 || code == 15; }
  bool SameCard(const Card& other) const { return code == other.code && deck == other.deck; }
};

struct ColumnOrigin {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Room for the cards of a pile, left as it is when a pile is made: the
// computer's trials make game states, a dozen piles each, at nearly every
// turn, and a pile's slots beyond its count are never read before they are
// written. A card is a plain value, which lives in the room once written there.
class CardSlots {
 public:
  Card& operator[](std::size_t i) { return data()[i]; }
  const Card& operator[](std::size_t i) const { return data()[i]; }
  Card* data() { return std::launder(reinterpret_cast<Card*>(room_)); }
  const Card* data() const { return std::launder(reinterpret_cast<const Card*>(room_)); }
  Card* begin() { return data(); }
  const Card* begin() const { return data(); }

 private:
  alignas(Card) std::byte room_[sizeof(Card) * kDeckSize];
};

struct CardPile {
  CardSlots cards;
  std::uint8_t count = 0;
  std::array<ColumnOrigin, kColumns> columns{};

  // A copy takes the cards in use only: the computer's trials and the search
  // player's playouts copy whole games many times a second.
  CardPile() = default;
  CardPile(const CardPile& other) { *this = other; }
  CardPile& operator=(const CardPile& other) {
    std::copy(other.cards.begin(), other.cards.begin() + other.count, cards.begin());
    count = other.count;
    columns = other.columns;
    return *this;
  }

  Card& Top() { return cards[count - 1]; }
  const Card& Top() const { return cards[count - 1]; }
  bool Empty() const { return count == 0; }
  Card* begin() { return cards.data(); }
  Card* end() { return cards.data() + count; }
  const Card* begin() const { return cards.data(); }
  const Card* end() const { return cards.data() + count; }
};

// Canasta kinds recorded per column.
enum CanastaKind : std::uint8_t { kNoCanasta = 0, kMixed = 1, kNatural = 2, kWildCanasta = 3 };

struct MeldSummary {
  std::int32_t canastaCount = 0;
  std::array<std::uint8_t, kColumns> canastaKind{};
  std::array<std::uint8_t, kColumns> naturalCount{};
};

struct UndoEntry {
  Card card;
  std::int32_t columnSpacing = 0;
};

// Cards laid from the hand during the current turn, newest last.
struct UndoStack {
  std::vector<UndoEntry> entries;
};

int RankValueOf(int code);
int CardPoints(int code);
bool IsRedSuit(int code);

// Image name of a card face: suit word + rank token ("spade2", "heartb"), or "joker".
std::string CardImageName(int code);
// Short readable name used by the headless driver: "10H", "QS", "JK".
std::string CardShortName(int code);
// Parses a short name ("9S", "10h", "JK"); 0 when it is not a card.
int ParseCardCode(const std::string& text);

// The card for suit 0..3 and rankIndex 0..12.
CardCode MakeCard(int suit, int rankIndex);
Card NewCard(int code, int deck);

void PushCard(CardPile& pile, const Card& card);
Card PopCard(CardPile& pile);
// Removes the card at index, closing the gap; unless keepColumn, the rest of
// its column moves back one step (direction +1 for columns growing downwards).
Card RemoveCardAt(CardPile& pile, int direction, int index, bool keepColumn, int column);
// Removes the first card with the same code; returns the new count.
int RemoveCardByCode(CardPile& pile, const Card& card);
// Gives the card the position of its rank's column, advancing the column first unless stacked.
void PlaceInColumn(CardPile& pile, bool growsDown, bool stacked, Card& card);
// As PlaceInColumn for an explicit column; the card takes the position before it advances.
void PlaceAtColumn(CardPile& pile, bool growsDown, bool stacked, Card& card, int column);

void PushUndo(UndoStack& stack, const Card& card, int columnSpacing);
bool PopUndo(UndoStack& stack, Card& card, int& columnSpacing);
void ClearUndo(UndoStack& stack);

void ClearMeldSummary(MeldSummary& summary);

int CountWild(const CardPile& pile);

}  // namespace meldora
