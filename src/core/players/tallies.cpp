#include "core/players/tallies.h"

#include <algorithm>

namespace meldora {

namespace {

void CopyCounts(RankCounts& to, const std::int32_t (&from)[kColumns]) { std::copy(from, from + kColumns, to.begin()); }

}  // namespace

Tallies ReadTallies(GameState& s) {
  RefreshRankTally(s);
  Tallies t;
  CopyCounts(t.hand, s.handCount[kOpponent]);
  CopyCounts(t.meld, s.meldCount[kOpponent]);
  CopyCounts(t.humanMeld, s.meldCount[kHuman]);
  CopyCounts(t.humanHand, s.handCount[kHuman]);
  CopyCounts(t.pile, s.pileCount);
  t.tabled = s.tally.tabled;
  t.humanTabled = s.tally.humanTabled;
  t.known = s.tally.known;
  t.handCount = s.opponentHand.count;
  t.pileCount = s.discardPile.count;
  t.stockCount = s.stock.count;
  t.meldsCount = s.opponentMelds.count;
  t.humanHandCount = s.humanHand.count;
  t.humanMeldsCount = s.humanMelds.count;
  t.canastas = s.opponentMeldInfo.canastaCount;
  t.humanCanastas = s.humanMeldInfo.canastaCount;
  t.required = s.rules.canastasToGoOut;
  t.meldPoints = s.opponentMeldPoints;
  t.frozen = PileFrozenFor(s, kOpponent);
  t.blackThrees = s.tally.blackThrees;
  t.pileBlackThrees = s.tally.pileBlackThrees;
  return t;
}

Tallies Tallies::WithCardInHand(int rank) const {
  Tallies trial = *this;
  ++trial.hand[rank];
  ++trial.handCount;
  return trial;
}

Tallies Tallies::WithoutCardInHand(int rank) const {
  Tallies trial = *this;
  --trial.hand[rank];
  --trial.handCount;
  return trial;
}

Tallies Tallies::WithPairLaid(int rank) const {
  Tallies trial = *this;
  trial.meld[rank] += meld[rank] == 0 ? 3 : 2;
  trial.tabled[rank] += 2;
  return trial;
}

Tallies Tallies::WithPileInHand() const {
  Tallies trial = *this;
  for (int r = 0; r < kColumns; ++r) trial.hand[r] += pile[r];
  trial.handCount += pileCount;
  trial.blackThrees += pileBlackThrees;
  return trial;
}

int RankPoints(int rank) {
  if (rank == kRankJoker) return CardPoints(kJoker);
  // Spades stand for every suit: a natural card's points do not depend on its suit.
  return CardPoints(MakeCard(0, rank - 1));
}

int FirstInHand(const GameState& s, int rank) {
  for (int i = 0; i < s.opponentHand.count; ++i)
    if (s.opponentHand.cards[i].rank == rank) return i;
  return -1;
}

}  // namespace meldora
