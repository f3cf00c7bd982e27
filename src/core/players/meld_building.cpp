// The meld-building operations every level uses on its own hand and melds.
#include "core/players/meld_building.h"

#include <algorithm>

namespace meldora {

namespace {

// The position of the first card that matches, scanning the hand in that order; -1 when none.
template <typename Matches>
int FindInHand(const GameState& s, ScanOrder order, Matches matches) {
  const CardPile& hand = s.opponentHand;
  for (int k = 0; k < hand.count; ++k) {
    const int i = order == ScanOrder::FromFirst ? k : hand.count - 1 - k;
    if (matches(hand.cards[i])) return i;
  }
  return -1;
}

int FindRank(const GameState& s, ScanOrder order, int rank) {
  return FindInHand(s, order, [rank](const Card& c) { return c.rank == rank; });
}

int FindRedThree(const GameState& s, ScanOrder order) {
  return FindInHand(s, order, [](const Card& c) { return c.IsRedThree(); });
}

void LayBlackThrees(Game& g) {
  for (int i = 0; i < g.state.opponentHand.count;) {
    if (g.state.opponentHand.cards[i].IsBlackThree())
      LayFromComputerHand(g, i);
    else
      ++i;
  }
}

// The wild cards a meld can still take: its natural cards outnumber its wild ones.
int WildRoomOf(const Tallies& t, int rank) { return std::max(0, t.tabled[rank] - t.WildsInMeld(rank)); }

// Puts target wild cards onto the melds below seven cards from fours upwards,
// then onto the canastas, each within its room; what finds no room stays in
// the hand.
void SpreadWildCards(Game& g, int target) {
  int placed = 0;
  for (bool ontoCanastas : {false, true}) {
    for (int r = kLowestMeldRank; r <= kHighestMeldRank && placed < target; ++r) {
      const Tallies t = ReadTallies(g.state);
      if ((t.meld[r] >= kCanastaSize) != ontoCanastas) continue;
      const int room = std::min(WildRoomOf(t, r), target - placed);
      if (room <= 0) continue;
      AddWildCards(g, r, room);
      placed += room;
    }
  }
}

}  // namespace

void LayRedThrees(Game& g, const MeldPolicy& policy) {
  for (int i = FindRedThree(g.state, policy.redThreeScan); i >= 0; i = FindRedThree(g.state, policy.redThreeScan)) {
    LayFromComputerHand(g, i);
    g.host.PauseMs(g.state.options.delayMs);
  }
}

bool MayLayLastCard(GameState& s, int column, bool wild) {
  const Tallies t = ReadTallies(s);
  if (t.handCount > 1 || t.HasCanastas()) return true;
  const int naturals = t.tabled[column] + (wild ? 0 : 1);
  const bool completesCanasta = t.meld[column] == kCanastaSize - 1 && naturals >= 4;
  return completesCanasta && t.canastas + 1 >= t.required;
}

void LayCardsOfRank(Game& g, ScanOrder order, int rank, int limit) {
  for (int laid = 0; limit == 0 || laid < limit; ++laid) {
    const int i = FindRank(g.state, order, rank);
    if (i < 0 || !MayLayLastCard(g.state, rank, false)) return;
    LayFromComputerHand(g, i);
  }
}

void LayRank(Game& g, const MeldPolicy& policy, int rank, int limit) {
  LayCardsOfRank(g, policy.layRankScan, rank, limit);
  // Every level lays ranks from fours up only, so the Beginner's wild card for
  // a pair of any rank and the others' for a pair above three agree.
  if (rank <= kRankThree) return;
  Recount(g.state);
  if (g.state.meldCount[kOpponent][rank] == 2) AddWildCards(g, rank, 1);
}

void AddWildCards(Game& g, int rank, int count) {
  for (int i = 0; i < count && MayLayLastCard(g.state, rank, true); ++i) AddWildToMeld(g, rank);
}

int CanastaTargetScan(const Tallies& t, int topRank, int wildsReserved) {
  // The top card is counted in the hand and still lies on the pile.
  const auto within = [&](int r) { return t.hand[r] + t.pile[r] + t.meld[r] - (r == topRank ? 1 : 0); };
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    const int u = within(r);
    if (t.Wilds() + u < kCanastaSize || u < 4) continue;
    if (t.hand[r] >= 3) return r;
    return t.Wilds() + u - wildsReserved > kCanastaSize - 1 ? r : 0;
  }
  return 0;
}

void CompleteCanastas(Game& g, const MeldPolicy& policy) {
  // The tallies are read again only after a lay.
  Tallies t = ReadTallies(g.state);
  bool laid = false;
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    if (laid) t = ReadTallies(g.state);
    laid = false;
    if (t.Group(r) + t.Wilds() < kCanastaSize || t.meld[r] >= kCanastaSize) continue;
    const int need = std::max(0, kCanastaSize - t.Group(r));
    const bool wildsSuffice = t.Wilds() >= need && kMostWildsInCanasta - t.WildsInMeld(r) >= need;
    const bool cardLeft = t.hand[r] + need < t.handCount;
    if (!wildsSuffice || !cardLeft) continue;
    LayCardsOfRank(g, policy.layRankScan, r);
    AddWildCards(g, r, need);
    laid = true;
  }
}

void ExtendMelds(Game& g, const MeldPolicy& policy, int keep) {
  const Tallies start = ReadTallies(g.state);
  const int reserve = start.HasCanastas() ? policy.reservePerKeep * keep
                                          : policy.reservePerRequired * start.required + policy.reserveLacking;
  int budget = start.handCount - reserve;
  // The tallies are read again only after a lay.
  Tallies t = start;
  bool laid = false;
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    if (laid) t = ReadTallies(g.state);
    laid = false;
    const bool qualifies = (t.meld[r] > 0 && t.hand[r] > 0) || t.hand[r] >= 3;
    if (!qualifies || budget < t.hand[r]) continue;
    const bool exact = budget == t.hand[r];
    budget -= t.hand[r];
    const int n = t.hand[r] - (policy.layOneLessOnExactBudget && exact ? 1 : 0);
    if (n >= (t.meld[r] == 0 ? 3 : 1)) {
      LayCardsOfRank(g, ScanOrder::FromFirst, r, n);
      laid = true;
    }
  }
}

void LayOutHand(Game& g, const MeldPolicy& policy) {
  const Tallies t = ReadTallies(g.state);
  if (!t.HasCanastas()) return;
  // A pair with no meld of its rank takes a wild card; one joining its meld does not.
  int newPairs = 0;
  int joiningPairs = 0;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    if (t.hand[r] != 2) continue;
    ++(t.meld[r] == 0 ? newPairs : joiningPairs);
  }
  const int spare = t.Wilds() - newPairs;
  const bool withBlackThrees = policy.layOutBlackThrees && t.blackThrees > 2;
  const int rest = t.handCount - 3 * newPairs - 2 * joiningPairs - spare - (withBlackThrees ? t.blackThrees : 0);
  if (spare < 0 || rest > 1) return;
  // The Beginner keeps a card to discard: the odd card, or else a wild card.
  const int target = policy.keepWildForDiscard ? spare + rest - 1 : spare;
  int room = 0;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
    room += t.hand[r] == 2 ? WildRoomOf(t.WithPairLaid(r), r) : WildRoomOf(t, r);
  if (room < target) return;

  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r)
    if (t.hand[r] == 2) LayRank(g, policy, r);
  if (withBlackThrees) LayBlackThrees(g);
  SpreadWildCards(g, target);
}

}  // namespace meldora
