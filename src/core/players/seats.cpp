// Exchanging the two seats of the table, for a level that plays the human's.
#include "core/players/seats.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace meldora {

namespace {

// Exchanges two values a block of bytes at a time rather than field by field:
// the seats are exchanged at every turn.
template <typename T>
void SwapBytes(T& a, T& b) {
  // Exchanging by raw bytes is valid only for trivially copyable types, so the assert stops other
  // types from compiling here.
  static_assert(std::is_trivially_copyable_v<T>);
  alignas(T) std::byte held[sizeof(T)];
  std::memcpy(held, &a, sizeof(T));
  std::memcpy(&a, &b, sizeof(T));
  std::memcpy(&b, held, sizeof(T));
}

// Exchanges two piles, touching only the cards in use.
void SwapPiles(CardPile& a, CardPile& b) {
  // Only slots below each count are touched. For counts 5 and 3: slots 0–2 trade places, slots 3–4
  // of the longer pile are copied into the shorter, then the counts trade. Slots past the new
  // count in the former longer pile stay as they were, outside its count.
  const int common = std::min(a.count, b.count);
  std::swap_ranges(a.cards.begin(), a.cards.begin() + common, b.cards.begin());
  // With equal counts, b is taken as the longer pile and the copy range is empty.
  const CardPile& longer = a.count > b.count ? a : b;
  CardPile& shorter = a.count > b.count ? b : a;
  std::copy(longer.cards.begin() + common, longer.cards.begin() + longer.count, shorter.cards.begin() + common);
  std::swap(a.count, b.count);
  SwapBytes(a.columns, b.columns);
}

}  // namespace

// Every step is a swap, so calling this twice gives back the table as it was. Computer state
// trades with the parked seat, not between the two places.
void ExchangeSeats(GameState& s, ParkedSeat& parked) {
  SwapPiles(s.humanHand, s.opponentHand);
  SwapPiles(s.humanMelds, s.opponentMelds);
  std::swap(s.humanMeldInfo, s.opponentMeldInfo);
  std::swap(s.humanTotal, s.opponentTotal);
  std::swap(s.humanPointsBeforeTurn, s.opponentPointsBeforeTurn);
  std::swap(s.opponentMeldPoints, parked.meldPoints);
  std::swap(s.memory, parked.memory);
  SwapPiles(s.knownHumanCards, parked.known);
}

// Counts are stored by seat index, not by place. A PutBack with another opponentSide therefore
// lays them back with the seats exchanged.
void CarriedCounts::Take(const GameState& s, int opponentSide) {
  const int humanSide = 1 - opponentSide;
  meld_[opponentSide] = s.meldCount[kOpponent];
  meld_[humanSide] = s.meldCount[kHuman];
  hand_[opponentSide] = s.handCount[kOpponent];
  hand_[humanSide] = s.handCount[kHuman];
  tabled_[opponentSide] = s.tally.tabled;
  tabled_[humanSide] = s.tally.humanTabled;
  pile_ = s.pileCount;
  pileBlackThrees_ = s.tally.pileBlackThrees;
  held_ = true;
}

void CarriedCounts::PutBack(GameState& s, int opponentSide) const {
  // After Drop, or before any Take, the state's own counts are left as they are.
  if (!held_) return;
  const int humanSide = 1 - opponentSide;
  s.meldCount[kOpponent] = meld_[opponentSide];
  s.meldCount[kHuman] = meld_[humanSide];
  s.handCount[kOpponent] = hand_[opponentSide];
  s.handCount[kHuman] = hand_[humanSide];
  s.tally.tabled = tabled_[opponentSide];
  s.tally.humanTabled = tabled_[humanSide];
  s.pileCount = pile_;
  s.tally.pileBlackThrees = pileBlackThrees_;
  // Known cards and black threes depend on which seat holds the opponent's place, so they are
  // recounted rather than carried.
  s.tally.known = {};
  for (const Card& c : s.knownHumanCards) ++s.tally.known[c.rank];
  s.tally.blackThrees = CountBlackThrees(s.opponentHand);
  s.counts.current = s.counts.kept;
}

void AddKinds(const CardPile& pile, CardKinds& kinds) {
  // A pack's two jokers share one kind, so that slot can reach 2.
  for (const Card& c : pile) ++kinds[KindOf(c)];
}

CardKinds KindsOf(std::initializer_list<const CardPile*> piles) {
  CardKinds kinds{};
  for (const CardPile* pile : piles) AddKinds(*pile, kinds);
  return kinds;
}

}  // namespace meldora
