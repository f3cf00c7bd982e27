#include "core/players/search/determinize.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/players/search/moves.h"
#include "core/players/seats.h"
#include "core/players/strategy.h"

namespace meldora {

namespace {

// How often a deal that does not explain the opponent's discard is kept, and
// how many deals are tried at most: the model misses a few of the opponent's
// reasons (its memory, its random draws), about one discard in twenty.
constexpr double kUnexplainedKept = 0.05;
constexpr int kMostTries = 15;
constexpr int kCardsPerHand = 15;

// The deck in (code, pack) order, less the cards on view: the human's hand,
// both tables and the discard pile.
std::vector<Card> CardsOutOfView(const GameState& s) {
  const CardKinds onView = KindsOf({&s.humanHand, &s.humanMelds, &s.opponentMelds, &s.discardPile});
  std::vector<Card> hidden;
  for (int code = 1; code <= kJoker; ++code)
    for (int deck = 0; deck < 2; ++deck) {
      // A pack's two jokers share its slot.
      const int copies = code == kJoker ? 2 : 1;
      const int out = std::max(0, copies - onView[KindOf(NewCard(code, deck))]);
      for (int i = 0; i < out; ++i) hidden.push_back(NewCard(code, deck));
    }
  return hidden;
}

int RedThrees(const CardPile& melds) {
  return static_cast<int>(std::count_if(melds.begin(), melds.end(), [](const Card& c) { return c.IsRedThree(); }));
}

// Nobody has drawn yet: the pile holds only the cards turned up at the deal.
bool FreshDeal(const GameState& s) {
  const bool onlyRedThrees = RedThrees(s.humanMelds) == s.humanMelds.count && RedThrees(s.opponentMelds) == s.opponentMelds.count;
  return onlyRedThrees && s.humanHand.count == kCardsPerHand && s.opponentHand.count == kCardsPerHand &&
         s.stock.count + 2 * kCardsPerHand + s.humanMelds.count + s.opponentMelds.count + s.discardPile.count == kDeckSize;
}

// The card on top of the pile was thrown there by the opponent, and the human
// has not moved the pile since: it is the human's turn, and more than the
// cards turned up at the deal lie in the pile.
bool TopIsOpponentsDiscard(const GameState& s) {
  return !TurnOver(s) && s.discardPile.count >= 2 && !s.discardPile.Top().IsRedThree() && !FreshDeal(s);
}

}  // namespace

Determinizer::Determinizer(const GameState& view, int opponentModel)
    : view_(view), unseen_(CardsOutOfView(view)), model_(opponentModel) {
  const bool modelPlays = model_ == kBeginner || model_ == kAdvanced || model_ == kExpert;
  lastDiscardSeen_ = modelPlays && TopIsOpponentsDiscard(view);
  const auto firstRedThree = std::stable_partition(unseen_.begin(), unseen_.end(), [](const Card& c) { return !c.IsRedThree(); });
  redThrees_.assign(firstRedThree, unseen_.end());
  unseen_.erase(firstRedThree, unseen_.end());
  if (lastDiscardSeen_) trial_ = std::make_unique<QuietGame>();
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

void Determinizer::Deal(Random& random, GameState& into) {
  for (int tries = 1;; ++tries) {
    DealOnce(random, into);
    if (!lastDiscardSeen_ || tries == kMostTries) return;
    if (ExplainsDiscard(into, random) || random.Real() < kUnexplainedKept) return;
  }
}

// The opponent just before its discard, with the hand of this deal and the
// discarded card back in it: would the model throw away a card of that rank?
bool Determinizer::ExplainsDiscard(const GameState& deal, Random& random) {
  Game& g = trial_->game;
  trial_->Load(deal);
  trial_->random.Seed(DrawSeed(random));
  GameState& s = g.state;
  const Card discarded = PopCard(s.discardPile);
  AddToComputerHand(g, discarded, false);
  s.opponentsTurn = true;
  const std::unique_ptr<Strategy> model = MakeStrategy(g, model_);
  model->BeginTurn();
  const DiscardChoice choice = model->ChooseDiscard();
  if (choice.meldIndex >= 0) return false;
  return choice.handIndex >= 0 && choice.handIndex < s.opponentHand.count &&
         s.opponentHand.cards[choice.handIndex].rank == discarded.rank;
}

void Determinizer::DealOnce(Random& random, GameState& into) const {
  into = view_;
  std::vector<Card> cards = unseen_;
  for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) std::swap(cards[i], cards[random.Below(i + 1)]);
  cards.insert(cards.begin(), known_.begin(), known_.end());
  // Each red three goes to a place of the stock drawn evenly, which keeps the
  // stock's order a fair shuffle.
  const size_t inHand = std::min(cards.size(), static_cast<size_t>(into.opponentHand.count));
  for (const Card& three : redThrees_)
    cards.insert(cards.begin() + static_cast<std::ptrdiff_t>(inHand + random.Below(static_cast<int>(cards.size() - inHand) + 1)), three);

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
