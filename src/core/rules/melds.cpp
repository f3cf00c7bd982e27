// Meld validation at discard time and the canasta bookkeeping of a growing column.
#include "core/rules/game.h"

namespace meldora {

std::string MeldRefusal(GameState& s, Side side, int handCards, int minimum) {
  Recount(s);
  const CardPile& melds = MeldsOf(s, side);
  const bool handEmpty = handCards == 0;

  int naturals[kColumns]{};
  int wilds[kColumns]{};
  int points = 0;
  const ColumnOfX columnOf(s.geometry);
  for (const Card& c : melds) {
    const int column = columnOf(c);
    points += c.points;
    if (c.IsWild()) ++wilds[column];
    else if (!c.IsBlackThree()) ++naturals[column];
  }

  bool shortMeld = false;
  bool tooManyWild = false;
  for (int c = kRankFour; c < kColumns; ++c) {
    shortMeld |= s.meldCount[side][c] > 0 && s.meldCount[side][c] < 3;
    tooManyWild |= naturals[c] < wilds[c];
  }
  // Going out with the discard, a side is not held to the minimum.
  const bool belowMinimum = points < minimum && points != 0 && !handEmpty &&
                            !(s.rules.bonusCountsForMeld && MeldInfoOf(s, side).canastaCount > 0);
  const int blackThrees = CountBlackThrees(melds);
  const bool badBlackThrees = handEmpty ? (blackThrees > 0 && blackThrees < 3) : blackThrees > 0;
  const int wildColumn = s.meldCount[side][kWildColumn];
  const bool wildNotCanasta = wildColumn > 0 && wildColumn < 7;

  if (shortMeld) return std::string(kRefuseShortMeld);
  if (belowMinimum) return InitialMeldRefusal(minimum, points);
  if (tooManyWild) return std::string(kRefuseTooManyWild);
  if (badBlackThrees) return std::string(kRefuseBlackThrees);
  if (wildNotCanasta) return std::string(kRefuseWildNotCanasta);
  return {};
}

bool EmptiesHandWithoutCanastas(const GameState& s, Side side, int handCards) {
  const MeldSummary& info = side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;
  return handCards == 0 && info.canastaCount < s.rules.canastasToGoOut;
}

bool MeldsValid(GameState& s, int setAside) {
  const int handCards = s.humanHand.count - (setAside >= 0 ? 1 : 0);
  s.discardRefusal = MeldRefusal(s, kHuman, handCards, s.humanMinimumMeld);
  return s.discardRefusal.empty();
}

bool CanDiscard(GameState& s, int setAside) {
  if (!MeldsValid(s, setAside)) return false;
  bool allowed = true;
  if (s.mustMeldTopCard) {
    s.discardRefusal = kRefuseTopCard;
    allowed = false;
  }
  // Checked after the top card, and named rather than it: a discard that
  // empties the hand could not go out even with the top card matched.
  if (EmptiesHandWithoutCanastas(s, kHuman, s.humanHand.count - (setAside >= 0 ? 1 : 0))) {
    s.discardRefusal = GoOutRefusal(s.rules.canastasToGoOut);
    allowed = false;
  }
  return allowed;
}

TakeTerms TermsOfTake(GameState& s, Side side, int minimum) {
  const RuleSettings& rules = s.rules;
  const Card& top = s.discardPile.Top();
  Recount(s);
  TakeTerms terms;
  terms.rank = top.rank;
  terms.meldCountBefore = s.meldCount[side][top.rank];
  const bool frozen = PileFrozenFor(s, side);
  terms.waits = frozen || terms.meldCountBefore < 1 || (rules.naturalPairRequired && rules.naturalPairForExisting);
  terms.naturalsBefore = CountRank(MeldsOf(s, side), top.rank);
  terms.naturalsRequired = frozen || rules.naturalPairRequired;
  // A top card that does not count towards the minimum raises it.
  terms.minimum = minimum + (terms.waits && !rules.topCardCounts ? top.points : 0);
  return terms;
}

bool TakeTermsMet(GameState& s, Side side, const TakeTerms& terms) {
  if (!terms.waits) return true;
  const int handCards = HandOf(s, side).count;
  if (!MeldRefusal(s, side, handCards, terms.minimum).empty()) return false;
  if (s.meldCount[side][terms.rank] < terms.meldCountBefore + 3) return false;
  if (terms.naturalsRequired && CountRank(MeldsOf(s, side), terms.rank) < terms.naturalsBefore + 3) return false;
  const int canastas = MeldInfoOf(s, side).canastaCount;
  const bool minimumMet = MeldPoints(s, side, true) >= terms.minimum || (s.rules.bonusCountsForMeld && canastas >= 1);
  // With no card left in hand or pile, a side without its canastas could
  // neither discard nor take a card back.
  const bool nothingLeft = EmptiesHandWithoutCanastas(s, side, handCards) && s.discardPile.Empty();
  return minimumMet && !nothingLeft;
}

bool CheckCanasta(Game& g, Side side, int column) {
  if (column == kThreesColumn) return false;
  GameState& s = g.state;
  CardPile& pile = MeldsOf(s, side);
  MeldSummary& info = MeldInfoOf(s, side);

  int cards = 0;
  int naturals = 0;
  int lastIndex = -1;
  int lastBlack = -1;
  int lastRed = -1;
  const ColumnOfX columnOf(s.geometry);
  for (int i = 0; i < pile.count; ++i) {
    const Card& c = pile.cards[i];
    if (columnOf(c) != column) continue;
    ++cards;
    lastIndex = i;
    if (c.IsWild()) continue;
    ++naturals;
    (c.code < 29 ? lastBlack : lastRed) = i;
  }
  if (cards < 7 || (naturals < 4 && column != kWildColumn)) return false;

  const std::uint8_t kind = column == kWildColumn ? kWildCanasta : (cards == naturals ? kNatural : kMixed);
  // Counted when the column first holds seven or more cards, even when several
  // cards were laid at once.
  const bool newly = info.canastaKind[column] == kNoCanasta;
  if (newly) {
    ++info.canastaCount;
    if (side == kHuman) g.host.PlaySoundEvent(kind == kMixed ? Sound::MixedCanasta : Sound::NaturalCanasta);
  }

  const int squaredY = side == kHuman ? s.geometry.humanMeldY + kCardStep : s.geometry.opponentMeldY - kCardStep;
  for (Card& c : pile)
    if (columnOf(c) == column) c.y = squaredY;
  if (column != kWildColumn) {
    // Show a black natural on top of a mixed canasta, a red one otherwise.
    const int shown = (kind == kMixed && lastBlack >= 0) ? lastBlack : (lastRed >= 0 ? lastRed : -1);
    if (shown >= 0 && shown != lastIndex) std::swap(pile.cards[shown], pile.cards[lastIndex]);
  }
  pile.columns[column].y = squaredY;

  if (newly) info.canastaKind[column] = kind;
  info.naturalCount[column] = static_cast<std::uint8_t>(naturals);

  g.host.RepaintTable();
  if (side == kOpponent) g.host.PauseMs(s.options.delayMs);
  return true;
}

}  // namespace meldora
