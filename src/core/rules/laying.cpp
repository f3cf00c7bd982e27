// Laying cards from the human's hand onto the table.
#include <algorithm>

#include "core/rules/game.h"

namespace meldora {

namespace {

int CountHandWild(const GameState& s) { return CountWild(s.humanHand); }

int LowestIndexOfRank(const CardPile& pile, int rank) {
  for (int i = 0; i < pile.count; ++i)
    if (pile.cards[i].rank == rank) return i;
  // Returns -1 when the pile holds no card of that rank.
  return -1;
}

void EnableUndoItems(Game& g) { g.host.EnableUndo(true); }

// Moves a card from the hand into a column of the human's melds, as laid this turn.
void MoveToMeldColumn(Game& g, int handIndex, int column) {
  GameState& s = g.state;
  // Copied before removal; its x and y are the animation origin.
  const Card original = s.humanHand.cards[handIndex];
  Card card = RemoveCardAt(s.humanHand, +1, handIndex, false, original.rank);
  card.faceUp = 1;
  PlaceAtColumn(s.humanMelds, true, s.humanMeldInfo.canastaKind[column] != kNoCanasta, card, column);
  PushCard(s.humanMelds, card);
  RemoveCardByCode(s.knownHumanCards, card);
  // The undo entry records the card with the column step.
  PushUndo(s.undo, card, s.geometry.columnStep);
  EnableUndoItems(g);
  g.host.AnimateCard(card, original.x, original.y, card.x, card.y, false);
  // The flight only shows the card on its way; without card movement nothing else draws it.
  g.host.RepaintTable();
  // Counted again last, so callers reading meldCount and handCount see the moved card.
  Recount(g.state);
}

void LayCard(Game& g, int handIndex) {
  // Code and rank are read before the move, since the hand index is no longer valid after the card
  // leaves the hand.
  const int code = g.state.humanHand.cards[handIndex].code;
  const int rank = g.state.humanHand.cards[handIndex].rank;
  Report(g, PeerToken::Meld, std::to_string(code));
  MoveToMeldColumn(g, handIndex, rank);
}

bool BlackThreesCheck(GameState& s) {
  const int threes = s.handCount[kHuman][kRankThree];
  // The flag is sticky: it only ever turns on. Example: three black threes and one other card in a
  // four-card hand gives 4 − 3 = 1, which is allowed once the canastas to go out are in.
  const bool onlyThreesAndOneMore = s.humanHand.count - threes <= 1;
  s.blackThreesAllowed = s.blackThreesAllowed || (s.humanMeldInfo.canastaCount >= s.rules.canastasToGoOut &&
                                                  threes > 2 && onlyThreesAndOneMore);
  return s.blackThreesAllowed;
}

// Two naturals laid with no third left in hand get a wild card at once.
void AutoWild(Game& g, int column) {
  GameState& s = g.state;
  Recount(s);
  // Acts only when no card of that rank is left in hand and the column holds exactly two cards;
  // black threes are counted in their own column.
  if (s.handCount[kHuman][column] != 0) return;
  const bool pairInColumn = column == kThreesColumn ? CountBlackThrees(s.humanMelds) == 2
                                                     : s.meldCount[kHuman][column] == 2;
  if (!pairInColumn) return;
  // The wild may not be laid as the last card unless the human may go out, or the pending top card
  // still has cards on the pile.
  const bool mayGoOn = s.humanHand.count > 1 || s.humanMeldInfo.canastaCount >= s.rules.canastasToGoOut ||
                       (s.mustMeldTopCard && !s.discardPile.Empty());
  if (!mayGoOn) return;
  AddWild(g, column);
  s.autoWildJustAdded = true;
}

void AfterMeld(Game& g) {
  GameState& s = g.state;
  TopCardCheck(g);
  if (s.humanHand.Empty() && !s.mustMeldTopCard && CanDiscard(s)) EndOfHandCheck(g);
  else if (!s.autoWildJustAdded) PassIfStuck(g);
}

bool RequireDrawn(Game& g) {
  if (g.state.hasDrawn) return true;
  ShowStatusError(g, kErrMeldBeforeDraw);
  return false;
}

}  // namespace

void MeldFromHand(Game& g, int handIndex, Modifiers mods) {
  GameState& s = g.state;
  if (!RequireDrawn(g)) return;
  if (s.humanHand.Empty() && !s.topCardPending) return;
  Recount(s);
  const Card card = s.humanHand.cards[handIndex];
  if (card.IsBlackThree() && !BlackThreesCheck(s)) {
    ShowStatusError(g, kErrBlackThrees);
    return;
  }
  const int column = card.rank;
  s.autoWildJustAdded = false;
  // A plain click lays one card, ctrl lays enough to reach three, and shift lays every card of
  // that rank. Example with ctrl: one card melded and four in hand gives min(2, 4) = 2.
  if (!mods.shift && !mods.ctrl) {
    LayCard(g, handIndex);
  } else {
    const int inMeld = s.meldCount[kHuman][column];
    const int inHand = s.handCount[kHuman][column];
    int k = mods.ctrl ? std::min(3 - inMeld, inHand) : inHand;
    if (card.IsWild() || k < 1) return;
    // One card stays in the hand for the discard unless the player may go out.
    if (k == s.humanHand.count && s.humanMeldInfo.canastaCount < s.rules.canastasToGoOut) --k;
    if (k < 1) return;
    for (int i = 0; i < k; ++i) LayCard(g, LowestIndexOfRank(s.humanHand, column));
  }
  // The serial is captured before AutoWild, so the steps after it are skipped if the hand has
  // ended by then.
  const int hand = s.handSerial;
  AutoWild(g, column);
  if (!HumanTurnGoesOn(s, hand)) return;
  CheckCanasta(g, kHuman, column);
  AfterMeld(g);
  s.autoWildJustAdded = false;
}

void AddWild(Game& g, int column) {
  GameState& s = g.state;
  // Prefers a joker and falls back to a deuce; with neither, nothing happens.
  int index = LowestIndexOfRank(s.humanHand, kRankJoker);
  if (index < 0) index = LowestIndexOfRank(s.humanHand, kRankDeuce);
  if (index < 0) return;
  const int code = s.humanHand.cards[index].code;
  Report(g, PeerToken::MeldWildCard, std::to_string(code) + '\xFE' + std::to_string(column));
  MoveToMeldColumn(g, index, column);
  CheckCanasta(g, kHuman, column);
  TopCardCheck(g);
  if (s.humanHand.Empty() && CanDiscard(s) && !s.mustMeldTopCard) EndOfHandCheck(g);
  else PassIfStuck(g);
}

void AddToMeld(Game& g, int meldIndex, Modifiers mods) {
  GameState& s = g.state;
  if (!RequireDrawn(g)) return;
  Recount(s);
  const int column = MeldColumnOf(s, s.humanMelds.cards[meldIndex]);
  const int inMeld = s.meldCount[kHuman][column];
  if (mods.shift) {
    // Shift fills a column of 4 to 6 cards up to seven with wilds. Example: 5 melded and 2 wilds
    // in hand lays two.
    if (inMeld >= 4 && inMeld <= 6 && inMeld + CountHandWild(s) >= 7)
      for (int i = inMeld, hand = s.handSerial; i < 7 && HumanTurnGoesOn(s, hand); ++i) AddWild(g, column);
    return;
  }
  // The last card may be laid only if it completes a canasta.
  if (s.humanHand.count < 2 && s.humanMeldInfo.canastaCount < s.rules.canastasToGoOut && inMeld != 6) return;
  AddWild(g, column);
}

void MeldWildCards(Game& g, Modifiers mods) {
  GameState& s = g.state;
  if (!RequireDrawn(g)) return;
  if (!s.rules.wildcardCanastaAllowed) {
    ShowStatusError(g, kErrWildCanastaNotAllowed);
    return;
  }
  Recount(s);
  const int inColumn = s.meldCount[kHuman][kWildColumn];
  // Wild cards are only laid when hand and column together hold at least seven wilds.
  if (CountHandWild(s) + inColumn < 7) {
    ShowStatusError(g, kErrSevenWildcards);
    return;
  }
  // Shift lays the wilds needed to reach seven, ctrl up to three, and a plain click lays one. With
  // three or more already in the column, ctrl gives k ≤ 0 and lays nothing.
  const int k = mods.shift ? 7 - inColumn : mods.ctrl ? 3 - inColumn : 1;
  for (int i = 0, hand = s.handSerial; i < k && HumanTurnGoesOn(s, hand); ++i) AddWild(g, kWildColumn);
}

}  // namespace meldora
