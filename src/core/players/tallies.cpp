/*
 * Builds the computer's card counts from the game state and derives trial copies: ReadTallies
 * recounts the state, copies its counts and sets the frozen flag, and each trial method changes
 * only a copy, so tallies already read stay as they were.
 */
#include "core/players/tallies.h"

#include <algorithm>

namespace meldora {

Tallies::Tallies(const GameState& s)
    : hand(s.handCount[kOpponent]),
      meld(s.meldCount[kOpponent]),
      tabled(s.tally.tabled),
      humanMeld(s.meldCount[kHuman]),
      humanTabled(s.tally.humanTabled),
      humanHand(s.handCount[kHuman]),
      pile(s.pileCount),
      known(s.tally.known),
      handCount(s.opponentHand.count),
      pileCount(s.discardPile.count),
      stockCount(s.stock.count),
      meldsCount(s.opponentMelds.count),
      humanHandCount(s.humanHand.count),
      humanMeldsCount(s.humanMelds.count),
      canastas(s.opponentMeldInfo.canastaCount),
      humanCanastas(s.humanMeldInfo.canastaCount),
      required(s.rules.canastasToGoOut),
      meldPoints(s.opponentMeldPoints),
      blackThrees(s.tally.blackThrees),
      pileBlackThrees(s.tally.pileBlackThrees) {}

Tallies ReadTallies(GameState& s) {
  // The constructor copies without clearing or recounting, so the state must be refreshed before
  // it runs.
  RefreshRankTally(s);
  Tallies t(s);
  // The constructor leaves frozen at its default false; it is set here from the state.
  t.frozen = PileFrozenFor(s, kOpponent);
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
  // A new meld takes the pair and one wild card, an existing meld only the pair: from meld 0 it
  // becomes 3 with tabled up by 2, so WildsInMeld then reads 1.
  trial.meld[rank] = static_cast<CardCount>(trial.meld[rank] + (meld[rank] == 0 ? 3 : 2));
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
