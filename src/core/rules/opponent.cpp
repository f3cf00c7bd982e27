// The opponent's seat: the card operations every move of that seat uses,
// whether the computer plays it or a network peer's moves are replayed on it.
#include <algorithm>

#include "core/rules/game.h"

namespace meldora {

namespace {

int RightmostX(const CardPile& hand) {
  // Reads cards[0], so the hand must not be empty; AddToComputerHand checks this before calling.
  int x = hand.cards[0].x;
  for (const Card& c : hand) x = std::max(x, c.x);
  return x;
}

int CountColumn(const GameState& s, int column) {
  // Uses the cached counts while they are current; otherwise it counts the cards whose x position
  // falls in the column.
  if (s.counts.current) return s.meldCount[kOpponent][column];
  const ColumnOfX columnOf(s.geometry);
  int n = 0;
  for (const Card& c : s.opponentMelds) n += columnOf(c) == column ? 1 : 0;
  return n;
}

int FirstIndexOfRank(const CardPile& pile, int rank) {
  for (int i = 0; i < pile.count; ++i)
    if (pile.cards[i].rank == rank) return i;
  return -1;
}

}  // namespace

void AddToComputerHand(Game& g, Card card, bool animate) {
  GameState& s = g.state;
  const int fromX = card.x;
  const int fromY = card.y;
  // A new card goes one step to the right of the rightmost card, or to the left margin when the
  // hand is empty.
  card.x = s.opponentHand.Empty() ? s.geometry.leftMargin : RightmostX(s.opponentHand) + s.opponentHandStep;
  card.y = kOpponentHandY;
  card.faceUp = s.showOpponentCards ? 1 : 0;
  PushCard(s.opponentHand, card);
  CountHandCard(s, kOpponent, card, +1);
  if (!animate) return;
  g.host.AnimateCard(card, fromX, fromY, card.x, card.y, false);
  g.host.RepaintTable();
}

Card RemoveFromComputerHand(Game& g, int index) {
  GameState& s = g.state;
  // An out-of-range index shows an error and throws GameStopped instead of reading outside the
  // hand.
  if (index < 0 || index >= s.opponentHand.count) {
    const std::string text(kMsgInternalFailure);
    g.host.MessageBox(MessageKind::Error, text, Buttons::Ok);
    throw GameStopped{text};
  }
  const Card removed = s.opponentHand.cards[index];
  CountHandCard(s, kOpponent, removed, -1);
  RemoveCardByCode(s.knownOpponentCards, removed);
  for (int i = index; i + 1 < s.opponentHand.count; ++i) s.opponentHand.cards[i] = s.opponentHand.cards[i + 1];
  --s.opponentHand.count;
  // Closes the gap: cards that stood to the right of the removed one move one step left.
  for (Card& c : s.opponentHand)
    if (c.x > removed.x) c.x -= s.opponentHandStep;
  return removed;
}

void LayOnOpponentMelds(Game& g, Card card, int column) {
  GameState& s = g.state;
  const int fromX = card.x;
  const int fromY = card.y;
  // Measured before the new card is added.
  const bool stacked = CountColumn(s, column) >= 7;
  card.faceUp = 1;
  PlaceAtColumn(s.opponentMelds, false, stacked, card, column);
  PushCard(s.opponentMelds, card);
  CountMeldCard(s, kOpponent, card, +1);
  // Red threes never add to the opponent's meld points.
  if (!card.IsRedThree()) s.opponentMeldPoints += card.points;
  g.host.AnimateCard(card, fromX, fromY, card.x, card.y, false);
  g.host.RepaintTable();
  g.host.PauseMs(s.options.delayMs);
  // Canasta bookkeeping runs once the column holds seven or more cards.
  if (CountColumn(s, column) >= 7) CheckCanasta(g, kOpponent, column);
}

void LayFromComputerHand(Game& g, int index) {
  const Card card = RemoveFromComputerHand(g, index);
  LayOnOpponentMelds(g, card, card.rank);
}

void AddWildToMeld(Game& g, int rank) {
  GameState& s = g.state;
  int index = FirstIndexOfRank(s.opponentHand, kRankJoker);
  if (index < 0) index = FirstIndexOfRank(s.opponentHand, kRankDeuce);
  if (index < 0) {
    g.host.MessageBox(MessageKind::Error, std::string(kMsgWildcardNotFound), Buttons::Ok);
    return;
  }
  LayOnOpponentMelds(g, RemoveFromComputerHand(g, index), rank);
}

Card TakeFromDiscardPile(GameState& s) {
  const Card card = PopCard(s.discardPile);
  CountPileCard(s, card, -1);
  return card;
}

void DiscardFromOpponent(Game& g, Card card) {
  GameState& s = g.state;
  const int fromX = card.x;
  const int fromY = card.y;
  card.faceUp = 1;
  card.x = s.geometry.leftMargin;
  card.y = s.geometry.discardY;
  PushCard(s.discardPile, card);
  CountPileCard(s, card, +1);
  // A wild card or a red three discarded by the opponent freezes the pile.
  if (card.IsWild() || card.IsRedThree()) s.pileFrozen = true;
  g.host.AnimateCard(card, fromX, fromY, card.x, card.y, true);
  g.host.RepaintTable();
}

}  // namespace meldora
