// Mouse and keyboard input on the table.
#include "core/input/input.h"

#include <optional>

#include "core/rules/seat_watch.h"

namespace meldora {

namespace {

// Both edges are inclusive: with left 10 and width 70, x from 10 to 80 hits.
bool InRect(int x, int y, int left, int top, int width, int height) {
  return x >= left && x <= left + width && y >= top && y <= top + height;
}

// Cards of a column overlap; only the one laid last shows its whole face.
int FindCardAt(const GameState& s, const CardPile& pile, bool byRank, int x, int y) {
  const TableGeometry& geo = s.geometry;
  for (int i = 0; i < pile.count; ++i) {
    const Card& c = pile.cards[i];
    // Hand cards sit in columns by rank, meld cards in their meld's column.
    const int column = byRank ? c.rank : MeldColumnOf(s, c);
    // A card lies on top when its y equals the y its column records; only that card answers to its
    // full height, the others to a strip of kCardStep.
    const bool onTop = c.y == pile.columns[column].y;
    const int visible = onTop ? geo.cardHeight : kCardStep;
    // The first match in pile order wins; -1 means no card.
    if (x >= c.x && x < c.x + geo.cardWidth && y >= c.y && y < c.y + visible) return i;
  }
  return -1;
}

void ClosePileSpread(Game& g) {
  GameState& s = g.state;
  if (!s.pileSpread) return;
  // The spread pile reaches one kCardStep further for each card past the first: with 5 cards, 4
  // steps of extra span are repainted.
  const int extra = kCardStep * (s.discardPile.count - 1);
  s.pileSpread = false;
  const TableGeometry& geo = s.geometry;
  g.host.RepaintRect(0, geo.discardY, geo.cardHeight + extra + 30, geo.cardWidth + geo.leftMargin + 10);
}

// The phase the human's turn is in, outside the keyboard selection phases.
Phase TurnPhase(const GameState& s) {
  // A pending top card outranks whether the human has drawn.
  if (s.topCardPending) return kPhaseTopCardPending;
  return s.hasDrawn ? kPhaseMeld : kPhaseDraw;
}

// The keyboard selection phases must stay contiguous, from kPhaseKeyMeld to kPhaseKeyAddWild.
bool IsSelectionPhase(int phase) { return phase >= kPhaseKeyMeld && phase <= kPhaseKeyAddWild; }

// Key values: digits, 10 for "0", 11..14 for J, Q, K, A, and 1 for "W" (jokers).
int RankKeyValue(const std::string& key) {
  if (key.size() == 1 && key[0] >= '2' && key[0] <= '9') return key[0] - '0';
  if (key == "0") return 10;
  if (key == "J") return 11;
  if (key == "Q") return 12;
  if (key == "K") return 13;
  if (key == "A") return 14;
  if (key == "W") return 1;
  // Any other key gives 0, which KeyDown takes as no rank key.
  return 0;
}

// What a click does for the seat's watch; none for a click that is no action.
std::optional<SeatAction> ActionOf(MouseButton button, Hit hit) {
  const bool onHand = hit.kind == HitKind::HandNatural || hit.kind == HitKind::HandWild;
  if (button == MouseButton::Right) {
    // Right-clicks on hand cards, wild or natural, are watched as discards.
    if (onHand) return SeatAction::Discard;
    if (hit.kind == HitKind::MeldThrees) return SeatAction::DiscardRedThree;
    return std::nullopt;
  }
  if (hit.kind == HitKind::Stock) return SeatAction::Draw;
  if (hit.kind == HitKind::DiscardPile) return SeatAction::TakePile;
  if (onHand || hit.kind == HitKind::MeldOther) return SeatAction::Meld;
  return std::nullopt;
}

void ClickTarget(Game& g, MouseButton button, Hit hit, Modifiers mods) {
  GameState& s = g.state;
  std::optional<WatchedAction> watched;
  // The watch is built before the action below runs and destroyed when ClickTarget returns, so its
  // lifetime spans the action.
  if (const std::optional<SeatAction> action = ActionOf(button, hit)) watched.emplace(g, *action, hit.index);
  // Set for any button on these targets, a right-click on a natural hand card included, but not
  // for a wild card.
  if (hit.kind == HitKind::Stock || hit.kind == HitKind::DiscardPile || hit.kind == HitKind::HandNatural)
    s.gameInProgress = true;
  const bool discarding = button == MouseButton::Right &&
                          (hit.kind == HitKind::HandNatural || hit.kind == HitKind::HandWild);
  // Any other click resets the discard click count, so only consecutive discard right-clicks
  // accumulate.
  if (!discarding) s.discardClickCount = 0;
  if (button == MouseButton::Left) {
    switch (hit.kind) {
      case HitKind::Stock: DrawFromStock(g); break;
      case HitKind::DiscardPile: TakePile(g); break;
      case HitKind::HandNatural: MeldFromHand(g, hit.index, mods); break;
      case HitKind::HandWild: MeldWildCards(g, mods); break;
      case HitKind::MeldOther: AddToMeld(g, hit.index, mods); break;
      default: break;
    }
  } else if (discarding) {
    Discard(g, hit.index);
  } else if (hit.kind == HitKind::MeldThrees) {
    DiscardRedThree(g, hit.index);
  }
}

}  // namespace

Hit HitTest(const GameState& s, int x, int y) {
  // Once the hand is over, nothing on the table can be hit.
  if (s.turnPhase == kPhaseHandOver) return {};
  const TableGeometry& geo = s.geometry;
  // The stock is skipped once exhausted, so a click there falls through to the later tests; stock,
  // pile, hand and melds are tried in that order and the first hit wins.
  if (!s.stockExhausted && InRect(x, y, geo.leftMargin, geo.stockY, geo.cardWidth, geo.cardHeight))
    return {HitKind::Stock, -1};
  if (InRect(x, y, geo.leftMargin, geo.discardY, geo.cardWidth, geo.cardHeight)) return {HitKind::DiscardPile, -1};
  if (int i = FindCardAt(s, s.humanHand, true, x, y); i >= 0)
    return {s.humanHand.cards[i].IsWild() ? HitKind::HandWild : HitKind::HandNatural, i};
  if (int i = FindCardAt(s, s.humanMelds, false, x, y); i >= 0)
    return {MeldColumnOf(s, s.humanMelds.cards[i]) == kThreesColumn ? HitKind::MeldThrees : HitKind::MeldOther, i};
  return {};
}

void MouseUp(Game& g, MouseButton button, int x, int y, Modifiers mods) {
  // During the opponent's turn clicks are ignored and the pile spread stays open.
  if (g.state.opponentsTurn) return;
  // Any other click closes the spread first, so the hit test sees the closed pile.
  ClosePileSpread(g);
  ClickTarget(g, button, HitTest(g.state, x, y), mods);
}

void ToggleOpponentHand(Game& g) {
  GameState& s = g.state;
  s.showOpponentCards = !s.showOpponentCards;
  // The step alternates between s and 22 - s: 4 becomes 18, and 18 becomes 4.
  s.opponentHandStep = 22 - s.opponentHandStep;
  for (int i = 0; i < s.opponentHand.count; ++i) {
    Card& c = s.opponentHand.cards[i];
    c.faceUp = c.faceUp ? 0 : 1;
    c.x = s.geometry.leftMargin + i * s.opponentHandStep;
  }
  g.host.RepaintTable();
}

void KeyDown(Game& g, const std::string& key, Modifiers mods) {
  GameState& s = g.state;
  // Checked before the turn test, so Ctrl+F11 works during the opponent's turn and after the hand.
  if (key == "F11" && mods.ctrl) {
    ToggleOpponentHand(g);
    return;
  }
  // Game keys are clicks on the table, which wait for the human's turn.
  if (s.opponentsTurn || s.turnPhase == kPhaseHandOver) return;
  const TableGeometry& geo = s.geometry;
  // F6 and F7 click the top-left corner of the stock or the pile, which InRect counts as inside.
  if (key == "F6") MouseUp(g, MouseButton::Left, geo.leftMargin, geo.stockY, mods);
  else if (key == "F7") MouseUp(g, MouseButton::Left, geo.leftMargin, geo.discardY, mods);
  else if (key == "F8") SetPhase(g, kPhaseKeyMeld);
  else if (key == "F10") SetPhase(g, kPhaseKeyDiscard);
  else if (key == "F9") SetPhase(g, kPhaseKeyAddWild);
  else if (key == "Esc") SetPhase(g, TurnPhase(s));
  else if (const int value = RankKeyValue(key); value > 0 && IsSelectionPhase(s.turnPhase)) {
    const Phase selection = s.turnPhase;
    // Key value 1 ("W") maps to column 0 and 14 ("A") to column 13.
    const int x = geo.ColumnX(value - 1);
    if (selection == kPhaseKeyMeld) MouseUp(g, MouseButton::Left, x, geo.humanHandY + kCardStep, mods);
    else if (selection == kPhaseKeyDiscard) MouseUp(g, MouseButton::Right, x, geo.humanHandY + kCardStep, mods);
    else MouseUp(g, MouseButton::Left, x, geo.humanMeldY + kCardStep, mods);
    // Stay in the selection for the next key while the human is still melding.
    const bool stillMelding = !s.opponentsTurn && (s.turnPhase == kPhaseMeld || s.turnPhase == kPhaseMeldDoubleClick ||
                                                   s.turnPhase == kPhaseTopCardPending || s.turnPhase == selection);
    // A status error, or a click that ended the melding, leaves the phase the click set.
    if (s.statusError == 0 && stillMelding) SetPhase(g, selection);
  }
}

// F8, F9 and F10 switch chat off for the rank key that follows; Esc switches it back on.
bool TypedKeysGoToChat(const GameState& s) { return s.networkGameActive && !IsSelectionPhase(s.turnPhase); }

}  // namespace meldora
