/*
 * Counts and lays the initial meld. CountInitialMeld starts from the points already tabled and
 * adds hand groups, then wild-card pairs, until the minimum is reached. MakeInitialMeld and
 * AddWildsToMinimum then lay cards. They reread the tallies after every lay, because each lay
 * changes the hand and the meld points.
 */
#include "core/players/initial_meld.h"

namespace meldora {

namespace {

// Scans from aces downwards and returns 0 when no rank holds exactly two cards.
int HighestPairInHand(const Tallies& t) {
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r)
    if (t.hand[r] == 2) return r;
  return 0;
}

// The rank of the first hand card that has, with its meld, three cards or more.
int FirstMeldableCard(GameState& s) {
  const Tallies t = ReadTallies(s);
  for (const Card& c : s.opponentHand)
    if (c.rank > kRankThree && t.Group(c.rank) > 2) return c.rank;
  return 0;
}

}  // namespace

InitialMeldCount CountInitialMeld(const Tallies& t, int minimum) {
  InitialMeldCount count;
  count.points = t.meldPoints;
  // The loop stops as soon as points reach the minimum, so later groups go uncounted.
  for (int r = kLowestMeldRank; r <= kHighestMeldRank && count.points < minimum; ++r) {
    if (t.hand[r] <= 2) continue;
    count.points += RankPoints(r) * t.hand[r];
    count.cards += t.hand[r];
  }
  int jokers = t.hand[kRankJoker];
  int deuces = t.hand[kRankDeuce];
  for (int r = kHighestMeldRank; r >= kLowestMeldRank && count.points < minimum && jokers + deuces > 0; --r) {
    if (t.hand[r] != 2) continue;
    const int wild = jokers > 0 ? kRankJoker : kRankDeuce;
    // Jokers are used while any remain, then deuces.
    --(jokers > 0 ? jokers : deuces);
    count.points += 2 * RankPoints(r) + RankPoints(wild);
    count.cards += 3;
    ++count.pairs;
  }
  return count;
}

void MakeInitialMeld(Game& g, const MeldPolicy& policy, int minimum, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const int r = HighestPairInHand(ReadTallies(g.state));
    if (r == 0) break;
    LayRank(g, policy, r);
  }
  while (g.state.opponentMeldPoints < minimum) {
    const int r = FirstMeldableCard(g.state);
    const int handCards = g.state.opponentHand.count;
    if (r != 0) LayRank(g, policy, r);
    // Stops when nothing is left to lay, or the hand's last card must stay.
    if (g.state.opponentHand.count == handCards) break;
  }
}

void AddWildsToMinimum(Game& g, int minimum) {
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    while (g.state.opponentMeldPoints < minimum) {
      const Tallies t = ReadTallies(g.state);
      if (t.Wilds() == 0 || t.tabled[r] <= t.WildsInMeld(r)) break;
      AddWildCards(g, r, 1);
      // t was read before the add, so an unchanged hand count means MayLayLastCard refused the
      // card.
      if (g.state.opponentHand.count == t.handCount) return;  // the last card stays
    }
  }
}

}  // namespace meldora
