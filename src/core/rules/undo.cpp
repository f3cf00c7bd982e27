// Taking back cards laid this turn, and giving back a taken discard pile.
#include "core/rules/game.h"

namespace meldora {

namespace {

int LastIndexOf(const CardPile& pile, const Card& card) {
  for (int i = pile.count - 1; i >= 0; --i)
    if (pile.cards[i].SameCard(card)) return i;
  return -1;
}

}  // namespace

// Lays a column out again, 12 pixels apart from its row, after its canasta broke.
void SpreadColumn(GameState& s, CardPile& pile, int column, int rowY, int direction) {
  int y = rowY;
  const ColumnOfX columnOf(s.geometry);
  for (Card& c : pile) {
    if (columnOf(c) != column) continue;
    y += kCardStep * direction;
    c.y = y;
  }
  pile.columns[column].y = y;
}

Card TakeBackFromMelds(Game& g, Side side, int index) {
  GameState& s = g.state;
  const bool human = side == kHuman;
  CardPile& pile = human ? s.humanMelds : s.opponentMelds;
  MeldSummary& info = human ? s.humanMeldInfo : s.opponentMeldInfo;
  const int column = MeldColumnOf(s, pile.cards[index]);
  Recount(s);
  const bool squared = info.canastaKind[column] != kNoCanasta;
  const bool broken = squared && s.meldCount[side][column] == 7;
  Card card = RemoveCardAt(pile, human ? +1 : -1, index, squared, column);
  CountMeldCard(s, side, card, -1);
  if (broken) {
    --info.canastaCount;
    info.canastaKind[column] = kNoCanasta;
    if (human) SpreadColumn(s, pile, column, s.geometry.humanMeldY, +1);
    else SpreadColumn(s, pile, column, s.geometry.opponentMeldY, -1);
  }
  CheckCanasta(g, side, column);
  g.host.RepaintTable();
  return card;
}

void UndoMeld(Game& g) {
  GameState& s = g.state;
  if (s.undoRunning || s.undo.entries.empty()) return;
  s.undoRunning = true;
  Card laid;
  int spacing = 0;
  PopUndo(s.undo, laid, spacing);
  // An entry whose card is no longer on the table is simply dropped.
  if (const int index = LastIndexOf(s.humanMelds, laid); index >= 0) {
    const int column = (s.humanMelds.cards[index].x - s.geometry.leftMargin) / s.geometry.columnStep;
    const Card onTable = s.humanMelds.cards[index];
    Card card = TakeBackFromMelds(g, kHuman, index);
    PushCard(s.knownHumanCards, card);
    PlaceInColumn(s.humanHand, true, false, card);
    PushCard(s.humanHand, card);
    g.host.AnimateCard(card, onTable.x, onTable.y, card.x, card.y, false);
    Report(g, PeerToken::Un, CardCodeChar(card, false) + static_cast<char>(32 + column));
  }
  if (s.undo.entries.empty()) g.host.EnableUndo(false);
  Recount(s);
  s.undoRunning = false;
}

void UndoAll(Game& g) {
  while (!g.state.undo.entries.empty() && !g.state.undoRunning) UndoMeld(g);
}

void UndoTake(Game& g) {
  GameState& s = g.state;
  SetPhase(g, kPhaseDraw);
  if (!s.rules.topCardCounts) s.humanMinimumMeld -= s.takenTopCard.points;
  s.mustMeldTopCard = false;
  s.topCardPending = false;
  s.hasDrawn = false;
  RestoreTurnSnapshot(s);
  // The restore took back every card laid since the take: nothing is left to undo.
  ClearUndo(s.undo);
  g.host.EnableUndo(false);
  const int index = LastIndexOf(s.humanMelds, s.takenTopCard);
  if (index < 0) {
    g.host.MessageBox(MessageKind::Error, std::string(kMsgUndoTakeFailed), Buttons::Ok);
    DealHand(g, false);
    return;
  }
  Card card = TakeBackFromMelds(g, kHuman, index);
  card.x = s.geometry.leftMargin;
  card.y = s.geometry.discardY;
  PushCard(s.discardPile, card);
  // Giving back a taken pile costs 50 points.
  s.humanTotal -= 50;
  g.host.RepaintTable();
  Report(g, PeerToken::UndoPile);
  s.mayDraw = true;
}

}  // namespace meldora
