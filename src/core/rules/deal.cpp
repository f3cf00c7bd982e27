// A new game and the deal that starts every hand.
#include <array>
#include <utility>

#include "core/rules/game.h"

namespace meldora {

namespace {

constexpr int kCardsPerHand = 15;

// Deck order: pack 0 then pack 1; within a pack suits 0..3, ranks 2..ace, then
// two jokers. Made once: self-play deals many thousand hands a second.
const std::array<Card, kDeckSize>& DeckInOrder() {
  // Index i gives pack i / 54 and place k = i % 54 within it: k below 52 is MakeCard(k / 13, k %
  // 13), and 52 and 53 are the jokers; i = 60 gives pack 1, code 7.
  static const std::array<Card, kDeckSize> deck = [] {
    std::array<Card, kDeckSize> cards;
    for (int i = 0; i < kDeckSize; ++i) {
      const int k = i % 54;
      cards[i] = NewCard(k < 52 ? MakeCard(k / 13, k % 13) : kJoker, i / 54);
    }
    return cards;
  }();
  return deck;
}

// Writes the slot directly, face down at the stock's place; the stock's count is set only once
// every slot is filled.
void PutInStock(GameState& s, int slot, Card card) {
  card.faceUp = 0;
  card.x = s.geometry.leftMargin;
  card.y = s.geometry.stockY;
  s.stock.cards[slot] = card;
}

// A red three goes to that seat's meld columns and another card is drawn, so handPosition, which
// places an opponent card, is used only for the card that stays. PopCard needs a card left in the
// stock.
void DealOneCard(Game& g, Side seat, int handPosition) {
  GameState& s = g.state;
  for (;;) {
    Card card = PopCard(s.stock);
    if (card.IsRedThree()) {
      // A red three is laid at once and replaced.
      card.faceUp = 1;
      CardPile& melds = seat == kHuman ? s.humanMelds : s.opponentMelds;
      PlaceInColumn(melds, seat == kHuman, false, card);
      PushCard(melds, card);
      continue;
    }
    if (seat == kHuman) {
      card.faceUp = 1;
      PlaceInColumn(s.humanHand, true, false, card);
      PushCard(s.humanHand, card);
    } else {
      card.faceUp = s.showOpponentCards ? 1 : 0;
      card.x = s.geometry.leftMargin + handPosition * s.opponentHandStep;
      card.y = kOpponentHandY;
      PushCard(s.opponentHand, card);
    }
    return;
  }
}

void TurnUpPile(GameState& s) {
  for (;;) {
    Card card = PopCard(s.stock);
    card.faceUp = 1;
    card.x = s.geometry.leftMargin;
    card.y = s.geometry.discardY;
    PushCard(s.discardPile, card);
    if (!card.IsWild() && !card.IsRedThree()) return;
    // A wild card or red three turned up freezes the pile and is covered.
    s.pileFrozen = true;
  }
}

// Moves the named cards to the top of the stock, in order from the top down.
// Cards named with their pack are placed first, so that a card named without
// one never takes the copy another pick names.
void ArrangeStockTop(GameState& s, const std::vector<StockPick>& picks) {
  CardPile& stock = s.stock;
  const int topSlot = stock.count - 1;
  std::vector<bool> placed(picks.size(), false);
  const auto place = [&](size_t k) {
    const StockPick& pick = picks[k];
    // Pick k goes to slot topSlot - k, so picks[0] is drawn first. A slot counts as taken once its
    // own pick is placed, so later searches never pull a placed card back out. Example: if the
    // first pick gives no pack and the second pack 0 for the same card, the pack-0 copy goes one
    // below the top and the other search skips it, finding the pack-1 copy. With no free copy, the
    // pick stays unplaced and its slot keeps its card.
    const int slot = topSlot - static_cast<int>(k);
    for (int i = topSlot; i >= 0; --i) {
      const Card& c = stock.cards[i];
      const size_t pickAtSlot = static_cast<size_t>(topSlot - i);
      const bool taken = pickAtSlot < picks.size() && placed[pickAtSlot];
      if (taken || c.code != pick.code || (pick.deck >= 0 && c.deck != pick.deck)) continue;
      std::swap(stock.cards[i], stock.cards[slot]);
      placed[k] = true;
      return;
    }
  };
  for (size_t k = 0; k < picks.size(); ++k)
    if (picks[k].deck >= 0) place(k);
  for (size_t k = 0; k < picks.size(); ++k)
    if (picks[k].deck < 0) place(k);
}

}  // namespace

// Follows ArrangeStockTop's order: named picks take their own pack's copy, then unnamed ones take
// pack 0 while it lasts, else pack 1. Returns the code of the first pick left without a copy, or 0
// when all fit; three unnamed picks of one card return its code on the third.
int CardNamedTooOften(const std::vector<StockPick>& picks) {
  // Copies left per card and pack: one of each card, two jokers, in each pack.
  std::array<std::array<int, 2>, kJoker + 1> left{};
  for (int code = 1; code <= kJoker; ++code) left[code] = {code == kJoker ? 2 : 1, code == kJoker ? 2 : 1};
  for (bool named : {true, false}) {
    for (const StockPick& pick : picks) {
      if ((pick.deck >= 0) != named) continue;
      std::array<int, 2>& copies = left[pick.code];
      const int deck = named ? pick.deck : (copies[0] > 0 ? 0 : 1);
      if (copies[deck] == 0) return pick.code;
      --copies[deck];
    }
  }
  return 0;
}

// Only the human hand and both meld areas get column origins; the opponent's hand cards are placed
// by index in DealOneCard.
void SetColumnOrigins(GameState& s) {
  const TableGeometry& geo = s.geometry;
  for (int c = 0; c < kColumns; ++c) {
    const int x = geo.ColumnX(c);
    s.humanHand.columns[c] = {x, geo.humanHandY};
    s.humanMelds.columns[c] = {x, geo.humanMeldY};
    s.opponentMelds.columns[c] = {x, geo.opponentMeldY};
  }
}

// Each card, in deck order, takes a random slot, redrawn until a free one comes up, and slots
// records slot + 32 for it, one character per deck position. Example: a card drawn into slot 70
// writes character 102.
std::string BuildStock(Game& g) {
  GameState& s = g.state;
  std::array<bool, kDeckSize> used{};
  const std::array<Card, kDeckSize>& deck = DeckInOrder();
  std::string slots;
  slots.reserve(kDeckSize);
  for (int i = 0; i < kDeckSize; ++i) {
    int slot = 0;
    do slot = g.random.Below(kDeckSize);
    while (used[slot]);
    used[slot] = true;
    PutInStock(s, slot, deck[i]);
    slots += static_cast<char>(slot + 32);
  }
  s.stock.count = kDeckSize;
  return slots;
}

// slots needs kDeckSize characters in the form BuildStock and StockSlots write.
void BuildStockFromSlots(GameState& s, const std::string& slots) {
  const std::array<Card, kDeckSize>& deck = DeckInOrder();
  for (int i = 0; i < kDeckSize; ++i) PutInStock(s, static_cast<unsigned char>(slots[i]) - 32, deck[i]);
  s.stock.count = kDeckSize;
}

void ResetHand(Game& g) {
  GameState& s = g.state;
  g.host.SetRulesHint(std::string(kRulesHintFree));
  g.host.EnableUndo(false);
  ClearUndo(s.undo);
  s.mustMeldTopCard = false;
  s.blackThreesAllowed = false;
  s.hasDrawn = false;
  s.topCardPending = false;
  s.cardsDrawn = 0;
  s.opponentMeldPoints = 0;
  s.humanPointsBeforeTurn = 0;
  s.opponentPointsBeforeTurn = 0;
  s.mayDraw = true;
  ClearMeldSummary(s.humanMeldInfo);
  ClearMeldSummary(s.opponentMeldInfo);
  for (int r = kRankThree; r < kColumns; ++r) s.humanDiscards[r] = 0;
  s.knownHumanCards.count = 0;
  s.knownOpponentCards.count = 0;
  s.stockExhausted = false;
  s.handEndedByButton = false;
  s.opponentTakingPile = false;
  s.opponentTakeUndoable = false;
  s.memory.EndgameHold = false;
  s.memory.PlannedDiscardRank = 0;
  s.discardClickCount = 0;
  ++s.handSerial;
  s.pileFrozen = s.rules.initiallyFrozen;
  // Emptying a pile only resets its count; SetColumnOrigins then puts every column origin back on
  // its row before the first card is placed.
  for (CardPile* pile : {&s.stock, &s.discardPile, &s.humanHand, &s.humanMelds, &s.opponentHand, &s.opponentMelds})
    pile->count = 0;
  SetColumnOrigins(s);
  s.pileSpread = true;
  s.opponentHandHidden = false;
  s.networkHand = s.networkGameActive;
}

void DealCards(Game& g, Side firstSeat) {
  GameState& s = g.state;
  const Side secondSeat = firstSeat == kHuman ? kOpponent : kHuman;
  // Each seat gets its 15 cards in a row, not alternately; the first seat's come off the top of
  // the stock first.
  for (Side seat : {firstSeat, secondSeat})
    for (int i = 0; i < kCardsPerHand; ++i) DealOneCard(g, seat, i);
  TurnUpPile(s);
  Recount(s);
  TakeTurnSnapshot(s);
  s.humanMinimumMeld = InitialMeldMinimum(s.humanTotal);
}

void StartOpponentTurn(Game& g) {
  GameState& s = g.state;
  s.opponentsTurn = true;
  SetPhase(g, kPhaseOpponent);
  s.opponentPhase = kPhaseDraw;
  if (!s.networkGameActive) StartComputerTurn(g);
}

// The inverse of BuildStock: each card's deck position gets its slot + 32. A pack's two jokers are
// interchangeable, so the first met in slot order takes position 52 of that pack and the second
// 53. DealHand calls this on the full stock, so every position is filled.
std::string StockSlots(const CardPile& stock) {
  std::string slots(kDeckSize, ' ');
  int jokersSeen[2] = {0, 0};
  for (int slot = 0; slot < stock.count; ++slot) {
    const Card& c = stock.cards[slot];
    const int k = c.code == kJoker ? 52 + jokersSeen[c.deck]++ : c.code - 1;
    slots[c.deck * 54 + k] = static_cast<char>(slot + 32);
  }
  return slots;
}

void DealHand(Game& g, bool withSound, const std::vector<StockPick>& fixedTop) {
  GameState& s = g.state;
  g.host.SetBusy(true);
  g.host.PlaySoundEvent(withSound ? Sound::Start : Sound::Deal);
  if (s.options.showTurns)
    g.host.ShowWhoseTurn(WhoseTurnText(s.humanStartsNext, s.networkGameActive, s.opponentName));
  ResetHand(g);
  std::string slots = BuildStock(g);
  if (!fixedTop.empty()) {
    ArrangeStockTop(s, fixedTop);
    slots = StockSlots(s.stock);
  }
  // The report carries who draws first ("1" for the human) and the slot string of the stock before
  // any card leaves it.
  Report(g, PeerToken::Deal, (s.humanStartsNext ? "1" : "0") + slots);
  // The opponent's hand is dealt first, whichever seat draws first.
  DealCards(g, kOpponent);

  const bool humanFirst = s.humanStartsNext;
  // The seat that draws first alternates; flip before the computer may play a
  // whole turn inside this call.
  s.humanStartsNext = !s.humanStartsNext;
  g.host.RepaintTable();
  g.host.SetBusy(false);
  if (humanFirst) {
    s.opponentsTurn = false;
    SetPhase(g, kPhaseDraw);
    s.opponentPhase = kPhaseOpponent;
  } else {
    StartOpponentTurn(g);
  }
}

void NewGame(Game& g) {
  GameState& s = g.state;
  // In a running network game, only a Yes goes on to the new game; any other answer leaves
  // everything as it is.
  if (s.networkGameActive && s.gameInProgress &&
      g.host.MessageBox(MessageKind::Confirmation, std::string(kMsgNewGameNetwork), Buttons::YesNo) != Answer::Yes)
    return;
  s.humanTotal = 0;
  s.opponentTotal = 0;
  Report(g, PeerToken::NewGame);
  s.gameInProgress = false;
  DealHand(g, false);
}

void MoveCardsToGeometry(GameState& s, const TableGeometry& from, const TableGeometry& to) {
  const auto moveColumns = [&](CardPile& pile, int oldRow, int newRow) {
    for (Card& c : pile) {
      // x is mapped by column index: from leftMargin 10 and columnStep 20, a card at x 70 is in
      // column 3, and with leftMargin 5 and columnStep 30 it moves to 95. An x between columns is
      // truncated to its column.
      c.x = (c.x - from.leftMargin) / from.columnStep * to.columnStep + to.leftMargin;
      c.y += newRow - oldRow;
    }
    for (int col = 0; col < kColumns; ++col) {
      pile.columns[col].x = to.ColumnX(col);
      pile.columns[col].y += newRow - oldRow;
    }
  };
  moveColumns(s.humanHand, from.humanHandY, to.humanHandY);
  moveColumns(s.humanMelds, from.humanMeldY, to.humanMeldY);
  moveColumns(s.opponentMelds, from.opponentMeldY, to.opponentMeldY);
  // The turn snapshots are piles of the same table and move with it.
  moveColumns(s.humanHandSnapshot, from.humanHandY, to.humanHandY);
  moveColumns(s.humanMeldsSnapshot, from.humanMeldY, to.humanMeldY);
  for (Card& c : s.stock) c.y = to.stockY;
  for (Card& c : s.discardPile) c.y = to.discardY;
  for (Card& c : s.discardSnapshot) c.y = to.discardY;
  s.geometry = to;
}

}  // namespace meldora
