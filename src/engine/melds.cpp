// Meld validation at discard time and the canasta bookkeeping of a growing column.
#include "engine/game.h"

namespace meldora {

// Runs the human's melds through the discard checks. The first check that fails stores its refusal
// in discardRefusal, and the function returns false. The card set aside for the discard does not
// count as held. For example, a hand count of 1 with setAside >= 0 gives handCards 0: the discard
// empties the hand, so it is going out.
bool MeldsValid(GameState& s, int setAside) {
  Recount(s);
  const int handCards = s.humanHand.count - (setAside >= 0 ? 1 : 0);
  const bool handEmpty = handCards == 0;

  // Per-column tallies. Black threes count as neither natural nor wild, so they never offset wild
  // cards.
  int naturals[kColumns]{};
  int wilds[kColumns]{};
  int points = 0;
  for (const Card& c : s.humanMelds) {
    const int column = MeldColumnOf(s, c);
    points += c.points;
    if (c.IsWild()) ++wilds[column];
    else if (!c.IsBlackThree()) ++naturals[column];
  }

  bool shortMeld = false;
  bool tooManyWild = false;
  // The threes columns below kRankFour are skipped. A column with 1 or 2 cards is short. A column
  // is refused once its wild cards outnumber its naturals: 3 naturals with 3 wilds pass, 2 with 3
  // do not.
  for (int c = kRankFour; c < kColumns; ++c) {
    shortMeld |= s.meldCount[kHuman][c] > 0 && s.meldCount[kHuman][c] < 3;
    tooManyWild |= naturals[c] < wilds[c];
  }
  // A side that has laid nothing (points 0) is not below the minimum. Going out, or holding a
  // canasta under bonusCountsForMeld, also lifts the minimum.
  const bool belowMinimum = points < s.humanMinimumMeld && points != 0 && !handEmpty &&
                            !(s.rules.bonusCountsForMeld && s.humanMeldInfo.canastaCount > 0);
  const int blackThrees = CountBlackThrees(s.humanMelds);
  // Black threes may be melded only when going out, and then only three or more.
  const bool badBlackThrees = handEmpty ? (blackThrees > 0 && blackThrees < 3) : blackThrees > 0;
  const int wildColumn = s.meldCount[kHuman][kWildColumn];
  const bool wildNotCanasta = wildColumn > 0 && wildColumn < 7;
  // Emptying the hand is going out, which needs the canastas.
  const bool cannotGoOut = handEmpty && s.humanMeldInfo.canastaCount < s.rules.canastasToGoOut;

  // The order of these tests decides which refusal the player sees when several apply. A short
  // meld is reported first.
  if (shortMeld) s.discardRefusal = kRefuseShortMeld;
  else if (belowMinimum) s.discardRefusal = InitialMeldRefusal(s.humanMinimumMeld, points);
  else if (tooManyWild) s.discardRefusal = kRefuseTooManyWild;
  else if (badBlackThrees) s.discardRefusal = kRefuseBlackThrees;
  else if (wildNotCanasta) s.discardRefusal = kRefuseWildNotCanasta;
  else if (cannotGoOut) s.discardRefusal = GoOutRefusal(s.rules.canastasToGoOut);
  else return true;
  return false;
}

// Even valid melds cannot be discarded from while mustMeldTopCard is set.
bool CanDiscard(GameState& s, int setAside) {
  if (!MeldsValid(s, setAside)) return false;
  if (s.mustMeldTopCard) {
    s.discardRefusal = kRefuseTopCard;
    return false;
  }
  return true;
}

// Returns whether the column now forms a canasta. If it does, its cards are squared onto one row,
// the canasta's kind is recorded, and a canasta the column did not hold before raises
// canastaCount. The threes column never qualifies.
bool CheckCanasta(Game& g, Side side, int column) {
  if (column == kThreesColumn) return false;
  GameState& s = g.state;
  CardPile& pile = side == kHuman ? s.humanMelds : s.opponentMelds;
  MeldSummary& info = side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;

  int cards = 0;
  int naturals = 0;
  int lastIndex = -1;
  int lastBlack = -1;
  int lastRed = -1;
  for (int i = 0; i < pile.count; ++i) {
    const Card& c = pile.cards[i];
    if (MeldColumnOf(s, c) != column) continue;
    ++cards;
    lastIndex = i;
    if (c.IsWild()) continue;
    ++naturals;
    (c.code < 29 ? lastBlack : lastRed) = i;
  }
  // A canasta needs 7 cards. Outside the wild column it also needs 4 naturals: 4 naturals with 3
  // wilds make a mixed canasta, but 3 with 4 do not.
  if (cards < 7 || (naturals < 4 && column != kWildColumn)) return false;

  const std::uint8_t kind = column == kWildColumn ? kWildCanasta : (cards == naturals ? kNatural : kMixed);
  // Counted when the column first holds seven or more cards, even when several
  // cards were laid at once.
  const bool newly = info.canastaKind[column] == kNoCanasta;
  if (newly) {
    ++info.canastaCount;
    if (side == kHuman) g.host.PlaySoundEvent(kind == kMixed ? 8 : 9);
  }

  const int squaredY = side == kHuman ? s.geometry.humanMeldY + kCardStep : s.geometry.opponentMeldY - kCardStep;
  // Every card of the column moves to one row, a card step from the side's meld row. This is what
  // marks the column on the table as a finished canasta.
  for (Card& c : pile)
    if (MeldColumnOf(s, c) == column) c.y = squaredY;
  if (column != kWildColumn) {
    // Show a black natural on top of a mixed canasta, a red one otherwise.
    const int shown = (kind == kMixed && lastBlack >= 0) ? lastBlack : (lastRed >= 0 ? lastRed : -1);
    // The chosen natural is swapped into the last slot of the column, so it is drawn over the
    // others.
    if (shown >= 0 && shown != lastIndex) std::swap(pile.cards[shown], pile.cards[lastIndex]);
  }
  pile.columns[column].y = squaredY;

  // The kind is fixed on the first call. Later calls only refresh the natural count.
  if (newly) info.canastaKind[column] = kind;
  info.naturalCount[column] = static_cast<std::uint8_t>(naturals);

  g.host.RepaintTable();
  if (side == kOpponent) g.host.PauseMs(s.options.delayMs);
  return true;
}

}  // namespace meldora
