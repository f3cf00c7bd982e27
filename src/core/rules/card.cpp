/*
 * Maps card codes to ranks, points, colours and names, and moves cards in and out of piles. A code
 * is suit * 13 + rankIndex + 1, so its rank value is code % 13 with 0 read as the ace, and that
 * rank value is also the column a card takes in a hand or meld area. Pile helpers treat count as
 * the only bound: PushCard writes at count, while PopCard and the removals shrink it. Column
 * origins mark where the last card of each column lies, so placing a card advances its origin and
 * removing one pulls it back.
 */
#include "core/rules/card.h"

#include <cctype>

namespace meldora {

namespace {

constexpr const char* kSuitWords[4] = {"spade", "club", "diamond", "heart"};
constexpr const char* kRankTokens[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "b", "v", "h", "a"};
constexpr const char* kShortRanks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
constexpr char kShortSuits[4] = {'S', 'C', 'D', 'H'};

}  // namespace

// Example: code 13 (spade ace) gives 0, read as 13; code 1, the spade deuce, gives 1; the joker
// gives 0.
int RankValueOf(int code) {
  if (code == kJoker) return kRankJoker;
  const int r = code % 13;
  return r == 0 ? 13 : r;
}

int CardPoints(int code) {
  const int rank = RankValueOf(code);
  if (rank == kRankJoker) return 50;
  if (rank == kRankDeuce || rank == kRankAce) return 20;
  // Rank value 2 is a three: codes 28 and 41, the red threes, score 0 and other threes 5. Rank
  // values 3 to 6 are four to seven.
  if (rank == kRankThree) return (code == 28 || code == 41) ? 0 : 5;
  return rank <= 6 ? 5 : 10;
}

bool IsRedSuit(int code) { return code >= 29 && code <= 52; }

std::string CardImageName(int code) {
  if (code == kJoker) return "joker";
  const int suit = (code - 1) / 13;
  const int rankIndex = (code - 1) % 13;
  return std::string(kSuitWords[suit]) + kRankTokens[rankIndex];
}

std::string CardShortName(int code) {
  if (code == kJoker) return "JK";
  if (code < 1 || code > 52) return "??";
  const int suit = (code - 1) / 13;
  const int rankIndex = (code - 1) % 13;
  return std::string(kShortRanks[rankIndex]) + kShortSuits[suit];
}

// Example: "10h" becomes "10H"; suit H is index 3 and "10" is index 8, giving 3 * 13 + 8 + 1 = 48.
int ParseCardCode(const std::string& text) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t == "JK") return kJoker;
  if (t.size() < 2) return 0;
  const char suitChar = t.back();
  const std::string rank = t.substr(0, t.size() - 1);
  int suit = -1;
  for (int s = 0; s < 4; ++s)
    if (kShortSuits[s] == suitChar) suit = s;
  if (suit < 0) return 0;
  for (int r = 0; r < 13; ++r)
    if (rank == kShortRanks[r]) return MakeCard(suit, r);
  return 0;
}

CardCode MakeCard(int suit, int rankIndex) { return static_cast<CardCode>(suit * 13 + rankIndex + 1); }

Card NewCard(int code, int deck) {
  Card card;
  card.code = static_cast<CardCode>(code);
  card.rank = static_cast<std::uint8_t>(RankValueOf(code));
  card.points = CardPoints(code);
  card.deck = static_cast<std::uint8_t>(deck);
  return card;
}

void PushCard(CardPile& pile, const Card& card) {
  pile.cards[pile.count] = card;
  ++pile.count;
}

Card PopCard(CardPile& pile) {
  --pile.count;
  return pile.cards[pile.count];
}

// When the column closes, its origin steps back, and only the cards at the same x lying further
// out than the removed one move one step towards it.
Card RemoveCardAt(CardPile& pile, int direction, int index, bool keepColumn, int column) {
  const Card removed = pile.cards[index];
  for (int i = index; i + 1 < pile.count; ++i) pile.cards[i] = pile.cards[i + 1];
  --pile.count;
  if (!keepColumn) {
    const int step = kCardStep * direction;
    pile.columns[column].y -= step;
    for (Card& card : pile) {
      const bool beyond = direction > 0 ? card.y > removed.y : card.y < removed.y;
      if (card.x == removed.x && beyond) card.y -= step;
    }
  }
  return removed;
}

// Matches by code alone, whatever the pack; the count comes back unchanged when nothing matches.
int RemoveCardByCode(CardPile& pile, const Card& card) {
  for (int i = 0; i < pile.count; ++i) {
    if (pile.cards[i].code == card.code) {
      for (int j = i; j + 1 < pile.count; ++j) pile.cards[j] = pile.cards[j + 1];
      --pile.count;
      break;
    }
  }
  return pile.count;
}

void PlaceAtColumn(CardPile& pile, bool growsDown, bool stacked, Card& card, int column) {
  // The column origin is where the last card of the column lies: it advances
  // before the new card takes it, so no card ever hides the one below it.
  ColumnOrigin& origin = pile.columns[column];
  if (!stacked) origin.y += growsDown ? kCardStep : -kCardStep;
  card.x = origin.x;
  card.y = origin.y;
}

void PlaceInColumn(CardPile& pile, bool growsDown, bool stacked, Card& card) {
  PlaceAtColumn(pile, growsDown, stacked, card, card.rank);
}

void PushUndo(UndoStack& stack, const Card& card, int columnSpacing) {
  stack.entries.push_back(UndoEntry{card, columnSpacing});
}

bool PopUndo(UndoStack& stack, Card& card, int& columnSpacing) {
  if (stack.entries.empty()) return false;
  card = stack.entries.back().card;
  columnSpacing = stack.entries.back().columnSpacing;
  stack.entries.pop_back();
  return true;
}

void ClearUndo(UndoStack& stack) { stack.entries.clear(); }

void ClearMeldSummary(MeldSummary& summary) { summary = MeldSummary{}; }

int CountWild(const CardPile& pile) {
  int n = 0;
  for (const Card& card : pile) n += card.IsWild() ? 1 : 0;
  return n;
}

}  // namespace meldora
