#include "computer/search/determinize.h"

#include <algorithm>
#include <array>
#include <utility>

namespace meldora {

namespace {

// One slot per physical card kind: code and pack.
constexpr int kCardKinds = 2 * (kJoker + 1);

int KindOf(const Card& c) { return 2 * c.code + c.deck; }

// Copies of each kind on view: the human's hand, both tables and the discard pile.
std::array<int, kCardKinds> CardsOnView(const GameState& s) {
  std::array<int, kCardKinds> onView{};
  for (const CardPile* pile : {&s.humanHand, &s.humanMelds, &s.opponentMelds, &s.discardPile})
    for (const Card& c : *pile) ++onView[KindOf(c)];
  return onView;
}

// The deck in (code, pack) order, less the cards on view.
std::vector<Card> CardsOutOfView(const GameState& s) {
  std::array<int, kCardKinds> left = CardsOnView(s);
  std::vector<Card> hidden;
  for (int code = 1; code <= kJoker; ++code)
    for (int deck = 0; deck < 2; ++deck) {
      const int copies = code == kJoker ? 2 : 1;
      int& onView = left[2 * code + deck];
      const int out = std::max(0, copies - onView);
      onView = std::max(0, onView - copies);
      for (int i = 0; i < out; ++i) hidden.push_back(NewCard(code, deck));
    }
  return hidden;
}

}  // namespace

Determinizer::Determinizer(const GameState& view) : view_(view), unseen_(CardsOutOfView(view)) {
  // The opponent's plans are its own.
  view_.memory = ComputerMemory{};
  // A known card is one of the hidden cards of its code (the packs look alike).
  for (const Card& k : view.knownOpponentCards) {
    if (static_cast<int>(known_.size()) >= view.opponentHand.count) break;
    const auto it = std::find_if(unseen_.begin(), unseen_.end(), [&](const Card& c) { return c.code == k.code; });
    if (it == unseen_.end()) continue;
    known_.push_back(*it);
    unseen_.erase(it);
  }
}

void Determinizer::Deal(Random& random, GameState& into) const {
  into = view_;
  std::vector<Card> cards = unseen_;
  for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) std::swap(cards[i], cards[random.Below(i + 1)]);
  cards.insert(cards.begin(), known_.begin(), known_.end());

  // The places of the cards are on view; only the faces change.
  size_t next = 0;
  const auto refill = [&](CardPile& pile) {
    for (Card& slot : pile) {
      if (next == cards.size()) return;  // only in a game that has lost cards
      Card card = cards[next++];
      card.x = slot.x;
      card.y = slot.y;
      card.faceUp = slot.faceUp;
      slot = card;
    }
  };
  refill(into.opponentHand);
  refill(into.stock);
  RefreshRankTally(into);
}

}  // namespace meldora
