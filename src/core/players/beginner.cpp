// Computer level 0, the Beginner.
#include "core/players/beginner.h"

namespace meldora {

namespace {

// The wild cards, jokers first, that bring points up to the minimum.
int WildsToReach(int points, int jokers, int deuces, int minimum) {
  int need = 0;
  for (; points < minimum && jokers + deuces > 0; ++need) {
    const int wild = jokers > 0 ? kRankJoker : kRankDeuce;
    --(jokers > 0 ? jokers : deuces);
    points += RankPoints(wild);
  }
  return need;
}

int GroupPoints(const Tallies& t) {
  int points = 0;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
    if (t.hand[r] > 2) points += RankPoints(r) * t.hand[r];
  return points;
}

// The human is one or two cards short of a canasta of a rank the computer holds.
bool HumanNearCanastaOfHeldRank(const Tallies& t) {
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
    if (t.hand[r] > 0 && (t.humanMeld[r] == 5 || t.humanMeld[r] == 6)) return true;
  return false;
}

// The smallest group in hand, among those the human's melds cannot use much:
// human melds of at most 2 cards first, then up to 5, then complete canastas.
int SmallestSafeGroup(const Tallies& t) {
  for (int size = 1; size <= 9; ++size) {
    for (int limit = 2; limit <= 5; ++limit)
      for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
        if (t.hand[r] == size && t.humanMeld[r] <= limit) return r;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
      if (t.hand[r] == size && t.humanMeld[r] >= 7) return r;
  }
  return 0;
}

}  // namespace

InitialMeldVerdict Beginner::InitialMeldTest(const Tallies& t) const {
  const InitialMeldCount count = CountInitialMeld(t, minimum_);
  return {count.points >= minimum_ && count.cards < t.handCount, count.pairs};
}

bool Beginner::PileDecision(int topRank) {
  const Tallies t = Read().WithCardInHand(topRank);
  if (t.HasCanastas()) return t.hand[topRank] > 2 || (t.meld[topRank] >= 3 && t.pileCount >= 3);
  bool meldOK = true;
  int need = 0;
  if (!t.Melded()) {
    const int points = GroupPoints(t);
    const int jokers = t.hand[kRankJoker];
    const int deuces = t.hand[kRankDeuce];
    meldOK = RankPoints(kRankJoker) * jokers + RankPoints(kRankDeuce) * deuces + points >= minimum_;
    need = WildsToReach(points, jokers, deuces, minimum_);
  }
  return meldOK && CanastaTargetScan(t, topRank, need) != 0;
}

void Beginner::TakePile() {
  UnfreezeAndPause();
  LayRank(TakeTopCardIntoHand());
  MakeInitialMeld(g_, melds_, minimum_, InitialMeldTest(Read()).pairs);
  // The pile decision counted the wild cards towards the minimum: they are laid for it.
  AddWildsToMinimum(g_, minimum_);
}

void Beginner::MeldPhase() {
  if (!Read().Melded()) {
    const InitialMeldVerdict verdict = InitialMeldTest(Read());
    if (verdict.holds) MakeInitialMeld(g_, melds_, minimum_, verdict.pairs);
  }
  if (Read().Melded()) CompleteCanastas(g_, melds_);
  if (Read().HasCanastas()) {
    ExtendMelds(g_, melds_, 0);
    LayOutHand(g_, melds_);
  }
}

DiscardChoice Beginner::ChooseDiscard() {
  const Tallies t = Read();
  const bool onlyWildsAndThrees = t.Wilds() + t.hand[kRankThree] == t.handCount;
  if ((HumanNearCanastaOfHeldRank(t) && t.Wilds() > 0 && !t.frozen) || onlyWildsAndThrees) {
    for (int rank : {kRankThree, kRankDeuce, kRankJoker})
      if (t.hand[rank] > 0) return FirstOfRank(rank);
  }
  const int found = SmallestSafeGroup(t);
  const bool threeInstead = found == 0 || t.hand[found] >= 2 || t.handCount - t.hand[kRankThree] == 1;
  if (t.hand[kRankThree] > 0 && threeInstead) return FirstOfRank(kRankThree);
  if (found != 0) return FirstOfRank(found);
  return {0, -1};
}

}  // namespace meldora
