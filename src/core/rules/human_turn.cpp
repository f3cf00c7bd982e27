// The human's turn: drawing, taking the discard pile, discarding and passing.
#include <algorithm>

#include "core/rules/game.h"
#include "core/rules/seat_watch.h"

namespace meldora {

namespace {

// Called before a card is drawn from the stock or the pile is taken, each time passing the locked
// rules hint to the host.
void LockRules(Game& g) { g.host.SetRulesHint(std::string(kRulesHintLocked)); }

// Closes the draw step: moves to the meld phase, marks the draw as done, clears any pending top
// card and resets the per-turn draw count. The turn snapshot is taken last, after these flags are
// set.
void EndDrawing(Game& g) {
  GameState& s = g.state;
  SetPhase(g, kPhaseMeld);
  s.mustMeldTopCard = false;
  s.hasDrawn = true;
  s.topCardPending = false;
  s.cardsDrawn = 0;
  TakeTurnSnapshot(s);
}

// Overwrites the card's x and y, so callers save the card's old position first and pass it to Fly
// as the animation origin.
void PutOnDiscardPile(GameState& s, Card& card) {
  card.faceUp = 1;
  card.x = s.geometry.leftMargin;
  card.y = s.geometry.discardY;
  PushCard(s.discardPile, card);
}

// Lays a card into its rank's column of the human's melds.
void LayIntoHumanMelds(GameState& s, Card& card) {
  card.faceUp = 1;
  // The third argument tells PlaceInColumn whether this rank's column already holds a canasta.
  PlaceInColumn(s.humanMelds, true, s.humanMeldInfo.canastaKind[card.rank] != kNoCanasta, card);
  PushCard(s.humanMelds, card);
}

void PutIntoHumanHand(GameState& s, Card& card) {
  card.faceUp = 1;
  PlaceInColumn(s.humanHand, true, false, card);
  PushCard(s.humanHand, card);
}

void Fly(Game& g, const Card& card, int fromX, int fromY) {
  // Flies the card from the saved origin to the position the placing helper has just given it, so
  // it must be called after placement.
  g.host.AnimateCard(card, fromX, fromY, card.x, card.y, false);
}

// After a discard or a discarded red three: the hand may be over, else the opponent plays.
void AfterDiscard(Game& g) {
  GameState& s = g.state;
  // If EndOfHandCheck ends the hand, undo is left as it is and the opponent's turn is not started.
  s.opponentsTurn = true;
  if (EndOfHandCheck(g)) return;
  ClearUndo(s.undo);
  StartOpponentTurn(g);
}

// The one card the human holds could still complete a canasta.
bool LastCardCompletesCanasta(GameState& s) {
  // Reads only cards[0], so the answer only means something when the hand holds exactly one card,
  // as it does when PassIfStuck calls this. A natural completes its rank's column when that column
  // already holds six cards.
  const Card& card = s.humanHand.cards[0];
  if (!card.IsWild()) return s.meldCount[kHuman][card.rank] == 6;
  int wildInColumn[kColumns]{};
  for (const Card& c : s.humanMelds)
    if (c.IsWild()) ++wildInColumn[MeldColumnOf(s, c)];
  // A wild card needs a six-card column from four upward with fewer than three wilds. With 4
  // naturals and 2 wilds the count is 2, so it returns true; with 3 and 3 the count is 3, so
  // false. If no column holds six cards, 99 stays and the result is false.
  int fewestWild = 99;
  for (int c = kRankFour; c < kColumns; ++c)
    if (s.meldCount[kHuman][c] == 6) fewestWild = std::min(fewestWild, wildInColumn[c]);
  return fewestWild < 3;
}

}  // namespace

bool PileFrozenFor(GameState& s, Side side) {
  // A pile frozen for everyone is frozen for this side too. Otherwise the per-player rule keeps it
  // frozen for a side until that side has meld points.
  if (s.pileFrozen) return true;
  if (!(s.rules.initiallyFrozen && s.rules.frozenPerPlayer)) return false;
  return side == kHuman ? MeldPoints(s, kHuman, true) == 0 : s.opponentMeldPoints == 0;
}

bool IsForced(GameState& s, Side side) {
  // Returns false on an empty or frozen pile, on a top card ranked below four, or with one card on
  // the pile against one card in hand.
  if (s.discardPile.Empty() || s.pileFrozen) return false;
  const int rank = s.discardPile.Top().rank;
  if (rank < kRankFour) return false;
  const int handCards = HandOf(s, side).count;
  if (s.discardPile.count == 1 && handCards == 1) return false;
  Recount(s);
  const int inMeld = s.meldCount[side][rank];
  // Forced when the top card's rank already has a meld of 3 to 6 cards, or 7 to 8 when canastas
  // may take the top card. Example: five sevens melded and a seven on top gives true.
  return (inMeld >= 3 && inMeld <= 6) || ((inMeld == 7 || inMeld == 8) && s.rules.addTopCardToCanasta);
}

bool CanTakePile(GameState& s, bool allowForced, Side side) {
  Recount(s);
  if (s.discardPile.Empty()) return false;
  const RuleSettings& rules = s.rules;
  const int r = s.discardPile.Top().rank;
  const int n = s.handCount[side][r];
  const int w = s.handCount[side][kRankJoker] + s.handCount[side][kRankDeuce];
  const int m = s.meldCount[side][r];
  const int handCards = HandOf(s, side).count;
  const bool frozen = PileFrozenFor(s, side);

  // n is the hand's naturals of the top rank, w its wilds, m the cards already melded. A natural
  // pair always qualifies, subject to the canasta rule once m reaches 7. Without a pair, a frozen
  // pile refuses. With no meld yet, one natural plus a wild is enough if no natural pair is
  // required. Example: a nine on top, one nine and a joker in hand, no nines melded, pile
  // unfrozen, so ok is true.
  bool ok;
  if (n >= 2) ok = m < 7 || rules.addTopCardToCanasta;
  else if (frozen) ok = false;
  else if (m < 3) ok = n == 1 && w > 0 && !rules.naturalPairRequired;
  else if (rules.naturalPairForExisting) ok = false;
  else ok = m < 7 || rules.addTopCardToCanasta;

  const bool forced = allowForced && s.stockExhausted && IsForced(s, side);
  // A forced take needs an exhausted stock. Whatever else holds, only ranks above three are taken.
  bool take = (ok || forced) && r > kRankThree;
  if (m == 0) {
    // With no meld of that rank, hand plus pile must exceed three cards until the side has the
    // canastas needed to go out. Example: 2 in hand and 1 on the pile gives 3, which is refused.
    const int cards = handCards + s.discardPile.count;
    take = take && (MeldInfoOf(s, side).canastaCount < rules.canastasToGoOut ? cards > 3 : cards > 0);
  }
  return take && !(s.discardPile.count == 1 && handCards == 1);
}

void DrawFromStock(Game& g) {
  GameState& s = g.state;
  if (s.hasDrawn) {
    ShowStatusError(g, kErrAlreadyDrawn);
    return;
  }
  if (s.stock.Empty()) return;
  // Each pass draws one card. A red three goes to the melds and, under redThreeDrawsExtra with
  // stock left, is not counted and is replaced by the next card.
  for (;;) {
    LockRules(g);
    Card card = PopCard(s.stock);
    const int fromX = card.x;
    const int fromY = card.y;
    // The exhausted flag is set by the pop that empties the stock, so the check after the
    // red-three branch stops the loop too.
    if (s.stock.Empty()) s.stockExhausted = true;
    g.host.ShowEndHand(s.stockExhausted, s.turnPhase == kPhaseDraw);
    s.mayDraw = false;
    ++s.cardsDrawn;
    Report(g, PeerToken::DrawNew);
    if (card.IsRedThree()) {
      LayIntoHumanMelds(s, card);
      Fly(g, card, fromX, fromY);
      if (s.rules.redThreeDrawsExtra && !s.stock.Empty()) {
        --s.cardsDrawn;  // a red three is replaced without counting
        continue;
      }
      if (PassIfStuck(g)) return;
    } else {
      PutIntoHumanHand(s, card);
      Fly(g, card, fromX, fromY);
    }
    // Example with cardsPerDraw 2: the first ordinary card makes the count 1, so the phase becomes
    // the second draw and the loop repeats. The second card makes it 2, so the loop breaks.
    if (s.cardsDrawn == s.rules.cardsPerDraw || s.stock.Empty()) break;
    SetPhase(g, kPhaseDrawSecond);
  }
  EndDrawing(g);
  g.host.RepaintTable();
}

void TakePile(Game& g) {
  GameState& s = g.state;
  if (!s.mayDraw) {
    // Once the pile has been taken, pressing take again with the top card still pending undoes
    // that take.
    if (s.topCardPending) UndoTake(g);
    else ShowStatusError(g, kErrAlreadyDrawn);
    return;
  }
  if (!CanTakePile(s, true)) {
    const bool oneOnOne = s.discardPile.count == 1 && s.humanHand.count == 1;
    ShowStatusError(g, oneOnOne ? kErrOneCardPile : kErrCannotMeldTopCard);
    return;
  }
  // The first check allows a forced take. If the second, which does not, fails, the take is only
  // legal because it is forced.
  const bool forcedOnly = !CanTakePile(s, false);
  LockRules(g);
  s.mayDraw = false;
  if (s.discardPile.count > 12) g.host.PlaySoundEvent(Sound::TakeHugePile);
  s.mustMeldTopCard = true;
  // Computed before the top card is popped, because TermsOfTake reads the pile's top card.
  const TakeTerms terms = TermsOfTake(s, kHuman, s.humanMinimumMeld);

  Card top = PopCard(s.discardPile);
  const int fromX = top.x;
  const int fromY = top.y;
  LayIntoHumanMelds(s, top);
  s.takenTopCard = top;
  Fly(g, top, fromX, fromY);
  Report(g, PeerToken::DrawPileTop);
  CheckCanasta(g, kHuman, top.rank);
  s.hasDrawn = true;

  // There are three outcomes: a forced take keeps the rest of the pile down; terms that wait hold
  // the rest until TopCardCheck finds them met; otherwise the whole pile is taken at once.
  if (forcedOnly) {
    // The top card joins the meld that forced it; the rest of the pile stays.
    EndDrawing(g);
  } else if (terms.waits) {
    // The top card must be matched from the hand before the rest is taken.
    SetPhase(g, kPhaseTopCardPending);
    s.topCardPending = true;
    // These values are kept in the state because TopCardCheck later rebuilds the TakeTerms from
    // them.
    s.takenTopRank = static_cast<std::uint8_t>(terms.rank);
    s.humanMinimumMeld = terms.minimum;
    s.meldCountBeforeTake = terms.meldCountBefore;
    RefreshRankTally(s);
    s.naturalsBeforeTake = terms.naturalsBefore;
    s.naturalsRequired = terms.naturalsRequired;
  } else {
    Report(g, PeerToken::DrawPileRest);
    SetPhase(g, kPhaseMeld);
    s.pileFrozen = false;
    s.mustMeldTopCard = false;
    s.topCardPending = false;
    TakeRestOfPile(g);
  }
  // PassIfStuck can end the turn here, in which case the snapshot and repaint are skipped.
  if (PassIfStuck(g)) return;
  TakeTurnSnapshot(s);
  g.host.RepaintTable();
}

void TakeRestOfPile(Game& g) {
  GameState& s = g.state;
  // Pops from the top until the pile is empty. Red threes go to the melds. Other cards go to the
  // hand and are recorded in knownHumanCards, which Discard and the meld helpers remove them from
  // again.
  while (!s.discardPile.Empty()) {
    Card card = PopCard(s.discardPile);
    const int fromX = card.x;
    const int fromY = card.y;
    if (card.IsRedThree()) {
      LayIntoHumanMelds(s, card);
    } else {
      PutIntoHumanHand(s, card);
      PushCard(s.knownHumanCards, card);
    }
    Fly(g, card, fromX, fromY);
  }
  g.host.RepaintTable();
}

void TopCardCheck(Game& g) {
  GameState& s = g.state;
  // The tally is refreshed even when no top card is pending.
  RefreshRankTally(s);
  if (!s.topCardPending) return;
  TakeTerms terms;
  terms.waits = true;
  terms.rank = s.takenTopRank;
  terms.meldCountBefore = s.meldCountBeforeTake;
  terms.naturalsBefore = s.naturalsBeforeTake;
  terms.naturalsRequired = s.naturalsRequired;
  terms.minimum = s.humanMinimumMeld;
  // Rebuilds the terms stored by TakePile. Only when they are met is the pile unfrozen and its
  // rest taken.
  if (!TakeTermsMet(s, kHuman, terms)) return;
  SetPhase(g, kPhaseMeld);
  s.pileFrozen = false;
  s.topCardPending = false;
  s.mustMeldTopCard = false;
  s.mayDraw = false;
  Report(g, PeerToken::DrawPileRest);
  TakeRestOfPile(g);
  // The cards laid so far can no longer be taken back.
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
}

void Discard(Game& g, int handIndex) {
  GameState& s = g.state;
  const Card card = s.humanHand.cards[handIndex];
  // With discardClicks set to N, only the Nth consecutive click on the same card discards it.
  // Example with N = 2: the first click sets the count to 1 and returns, and a second click on
  // that card reaches 2 and goes on. A click on another card restarts the count at 1.
  if (s.options.discardClicks > 1) {
    if (s.discardClickCount > 0 && s.lastDiscardClick.SameCard(card)) ++s.discardClickCount;
    else s.discardClickCount = 1;
    s.lastDiscardClick = card;
    if (s.discardClickCount < s.options.discardClicks) return;
  }
  // Reset before the checks below, so a refused discard needs all its clicks again.
  s.discardClickCount = 0;
  if (!s.hasDrawn) {
    ShowStatusError(g, kErrDiscardBeforeDraw);
    return;
  }
  if (!CanDiscard(s, handIndex)) {
    ShowStatusError(g, kErrCannotDiscard);
    return;
  }
  // Discarding a wild card freezes the pile for both sides.
  if (card.IsWild()) s.pileFrozen = true;
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
  s.hasDrawn = false;
  s.mayDraw = true;
  Report(g, PeerToken::Discard, std::to_string(card.code));
  // The copy taken above keeps the hand position that serves as the animation origin.
  Card moved = RemoveCardAt(s.humanHand, +1, handIndex, false, card.rank);
  PutOnDiscardPile(s, moved);
  ++s.humanDiscards[card.rank];
  RemoveCardByCode(s.knownHumanCards, card);
  Fly(g, moved, card.x, card.y);
  g.host.RepaintTable();
  AfterDiscard(g);
}

void DiscardRedThree(Game& g, int meldIndex) {
  GameState& s = g.state;
  // Only allowed under the redThreeFreezes rule and after drawing. The discard always freezes the
  // pile.
  if (!s.hasDrawn || !s.rules.redThreeFreezes) return;
  const Card card = s.humanMelds.cards[meldIndex];
  if (!card.IsRedThree()) return;
  if (!CanDiscard(s)) {
    ShowStatusError(g, kErrCannotDiscard);
    return;
  }
  s.hasDrawn = false;
  s.mayDraw = true;
  s.pileFrozen = true;
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
  Card moved = RemoveCardAt(s.humanMelds, +1, meldIndex, false, kThreesColumn);
  Report(g, PeerToken::DiscardRedThree, std::to_string(card.code));
  PutOnDiscardPile(s, moved);
  Fly(g, moved, card.x, card.y);
  g.host.RepaintTable();
  AfterDiscard(g);
}

bool PassIfStuck(Game& g) {
  GameState& s = g.state;
  const RuleSettings& rules = s.rules;
  // Only a human down to one card who cannot yet go out is stuck. A pending top card with cards
  // still on the pile, or melds that fail CanDiscard, also mean no pass.
  if (s.humanHand.count != 1 || s.humanMeldInfo.canastaCount >= rules.canastasToGoOut) return false;
  if (s.mustMeldTopCard && !s.discardPile.Empty()) return false;
  if (!CanDiscard(s)) return false;
  Recount(s);
  // A last card that could complete a canasta means the human is not stuck. This test is skipped
  // when going out takes two canastas and the human has none yet.
  if ((s.humanMeldInfo.canastaCount > 0 || rules.canastasToGoOut != 2) && LastCardCompletesCanasta(s)) return false;

  g.host.MessageBox(MessageKind::Information, std::string(kMsgMustPass), Buttons::Ok);
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
  Report(g, PeerToken::PassDiscard);
  s.mustMeldTopCard = false;
  s.hasDrawn = false;
  s.topCardPending = false;
  s.cardsDrawn = 0;
  s.mayDraw = true;
  TakeTurnSnapshot(s);
  // Returns true after handing the turn over, so callers must stop their own processing.
  StartOpponentTurn(g);
  return true;
}

void EndHandButton(Game& g) {
  const WatchedAction watched(g, SeatAction::EndHand);
  GameState& s = g.state;
  // Ending the hand by button needs an exhausted stock, the draw phase and the human to move, and
  // is refused while a pile take is forced.
  if (!s.stockExhausted || s.turnPhase != kPhaseDraw || s.opponentsTurn) return;
  if (IsForced(s, kHuman)) {
    g.host.MessageBox(MessageKind::Information, std::string(kMsgForced), Buttons::Ok);
    return;
  }
  Report(g, PeerToken::HandOver);
  s.handEndedByButton = true;
  EndOfHandCheck(g);
}

}  // namespace meldora
