// Computer level 1, the Advanced player.
#include "core/players/advanced.h"

namespace meldora {

namespace {

// A deuce, else a joker.
int WildToDiscard(const Tallies& t) { return t.hand[kRankDeuce] > 0 ? kRankDeuce : kRankJoker; }

// The human's meld of that rank cannot take the card: small, or a canasta closed to the top card.
bool HumanMeldRefuses(const Tallies& t, int rank, int limit, bool addTopCardToCanasta) {
  // With limit 2, a human meld of 2 cards refuses, 3 takes the card, and kCanastaSize or more
  // refuses unless the top card may be added to a canasta.
  return t.humanMeld[rank] <= limit || (t.humanMeld[rank] >= kCanastaSize && !addTopCardToCanasta);
}

}  // namespace

InitialMeldVerdict Advanced::InitialMeldTest(const Tallies& t, int cardsComing) const {
  const InitialMeldCount count = CountInitialMeld(t, minimum_);
  // A minimum below 90 allows no pairs, one from 90 up to 119, and any number from 120.
  const bool pairsAllowed = minimum_ < 90 ? count.pairs == 0 : minimum_ < 120 ? count.pairs < 2 : true;
  // At least seven cards stay in the hand.
  const bool holds = count.cards < t.handCount + cardsComing - 6 && count.points >= minimum_ && pairsAllowed;
  return {holds, count.pairs};
}

int Advanced::CanastaInitialMeld(const Tallies& t) const {
  // The joker count carries from rank to rank, while deuces are never used up, only checked
  // through t.Wilds().
  int jokers = t.hand[kRankJoker];  // spent on the higher ranks first
  int noted = 0;
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    // A rank needs at least four natural cards and enough wild cards to reach a canasta.
    if (t.hand[r] <= 3 || t.hand[r] + t.Wilds() < kCanastaSize) continue;
    int points = RankPoints(r) * t.hand[r];
    for (int i = t.hand[r]; i < kCanastaSize; ++i) {
      points += RankPoints(jokers > 0 ? kRankJoker : kRankDeuce);
      if (jokers > 0) --jokers;
    }
    // The loop runs downward, so the lowest qualifying rank is the one returned; 0 means none.
    if (points >= minimum_) noted = r;
  }
  return noted;
}

bool Advanced::PileDecision(int topRank) {
  const Tallies t = Read().WithCardInHand(topRank);
  // The rest of the pile comes into the hand with the take.
  const InitialMeldVerdict verdict = t.Melded() ? InitialMeldVerdict{true, 0} : InitialMeldTest(t, t.pileCount - 1);
  const bool meldOK = verdict.holds;
  if (!t.HasCanastas() && s_.rules.canastaRequired) return TakeForCanasta(t, topRank, verdict.pairs, meldOK);

  const double x = g_.random.Real();
  const int sum = t.hand[topRank] + t.meld[topRank] + t.pile[topRank];
  const bool groupOrMeld = t.hand[topRank] > 2 || t.meld[topRank] > 2;
  // Enough of the rank across hand, meld and pile, plus the wild cards, to reach past 6 decides on
  // the group alone, without the random draw.
  if (sum > 3 && sum + t.Wilds() > 6) return meldOK && groupOrMeld;
  // A small pile is taken only for a group in hand.
  if (16.0 / (t.pileCount * t.pileCount) >= x) return meldOK && t.hand[topRank] > 2;
  return meldOK && groupOrMeld;
}

void Advanced::TakePile() {
  UnfreezeAndPause();
  const int top = TakeTopCardIntoHand();
  const Tallies t = Read();
  // When the top card's rank is the one that makes a canasta initial meld, the rank is laid and
  // wild cards fill it to canasta size.
  if (!t.Melded() && CanastaInitialMeld(t) == top) {
    LayCardsOfRank(g_, melds_.layRankScan, top);
    AddWildCards(g_, top, kCanastaSize - Read().meld[top]);
  } else {
    LayRank(top);
  }
  // Pairs are counted again after the lay, from the tallies as they now stand.
  MakeInitialMeld(g_, melds_, minimum_, InitialMeldTest(Read()).pairs);
}

bool Advanced::LaysOut(const Tallies& t) {
  const double x = g_.random.Real();
  // More than 30 human cards in melds and hand always lead to laying out.
  if (t.humanMeldsCount + t.humanHandCount > 30) return true;
  if (t.meldsCount + t.handCount > 6 || s_.memory.EndgameHold)
    return 16.0 / (t.humanHandCount * t.humanHandCount + 1) > x || t.handCount == 2;
  return true;
}

void Advanced::MeldPhase() {
  if (!Read().Melded()) {
    const InitialMeldVerdict verdict = InitialMeldTest(Read());
    // Two or more pairs are melded only while the opponent's minimum exceeds 50.
    if (verdict.holds && (verdict.pairs < 2 || InitialMeldMinimum(s_.opponentTotal) > 50))
      MakeInitialMeld(g_, melds_, minimum_, verdict.pairs);
  }
  if (Read().Melded()) CompleteCanastas(g_, melds_);
  const Tallies t = Read();
  if (t.HasCanastas() || !s_.rules.canastaRequired) {
    if (!t.HasCanastas()) {
      // Without canastas of its own, it extends melds only when the human has canastas and fewer
      // than 7 cards.
      if (t.HumanHasCanastas() && t.Melded() && t.humanHandCount < 7) ExtendMelds(g_, melds_, 0);
    } else if (LaysOut(t)) {
      ExtendMelds(g_, melds_, 0);
      LayOutHand(g_, melds_);
    }
  }
  const Tallies after = Read();
  // EndgameHold is only ever set here, never cleared.
  if (after.meldsCount > 20 && after.HasCanastas() && after.hand[kRankThree] > 0) s_.memory.EndgameHold = true;
}

DiscardChoice Advanced::DiscardFromBigPile(const Tallies& t) const {
  const bool addTop = s_.rules.addTopCardToCanasta;
  if (t.hand[kRankThree] > 0) return FirstOfRank(kRankThree);
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    // Counts of 1, 4 or 5 cards are the odd groups.
    const bool oddGroup = t.hand[r] == 1 || t.hand[r] == 4 || t.hand[r] == 5;
    if (oddGroup && HumanMeldRefuses(t, r, 2, addTop)) return FirstOfRank(r);
  }
  // The fewest cards of a rank the human's melds can use least.
  int chosen = 0;
  // The limit rises from 0 to 15 until some held rank is refused; ties between ranks keep the
  // lower one, because the test is strict.
  for (int level = 0; level <= 15 && chosen == 0; ++level) {
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      if (t.hand[r] == 0 || !HumanMeldRefuses(t, r, level, addTop)) continue;
      if (chosen == 0 || t.hand[r] < t.hand[chosen]) chosen = r;
    }
  }
  if (chosen == 0) return {0, -1};
  // A wild card goes instead when the human, low on cards, already melds the chosen rank and the
  // pile is not frozen.
  const bool wildInstead = t.Wilds() > 0 && t.humanHandCount < 10 && t.humanMeld[chosen] >= 2 && !t.frozen;
  return FirstOfRank(wildInstead ? WildToDiscard(t) : chosen);
}

DiscardChoice Advanced::DiscardFromSmallPile(const Tallies& t) {
  for (int size = 1; size <= 15; ++size) {
    // The direction is drawn anew for each size: upward when the draw falls below 0.8.
    const bool upwards = g_.random.Real() < 0.8;
    for (int i = 0; i <= kHighestMeldRank - kLowestMeldRank; ++i) {
      const int r = upwards ? kLowestMeldRank + i : kHighestMeldRank - i;
      if (t.hand[r] == 0 || t.Group(r) != size) continue;
      // A three goes before a pair or more is broken.
      if (t.hand[r] >= 2 && t.hand[kRankThree] > 0) return FirstOfRank(kRankThree);
      if (t.humanMeld[r] == 6) continue;
      return FirstOfRank(r);
    }
  }
  return t.hand[kRankThree] > 0 ? FirstOfRank(kRankThree) : DiscardChoice{0, -1};
}

DiscardChoice Advanced::ChooseDiscard() {
  const Tallies t = Read();
  // With one card left, no discard is chosen.
  if (t.handCount == 1) return {0, -1};
  if (t.Wilds() > 2 && t.Wilds() >= t.handCount - 4 && (t.frozen || !t.HasCanastas()))
    return FirstOfRank(WildToDiscard(t));
  // A pile of more than 5 cards takes the big-pile choice.
  return t.pileCount > 5 ? DiscardFromBigPile(t) : DiscardFromSmallPile(t);
}

}  // namespace meldora
