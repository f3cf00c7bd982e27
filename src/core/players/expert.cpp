// Computer level 2, the Expert.
#include "core/players/expert.h"

#include <algorithm>
#include <array>

namespace meldora {

namespace {

// Wild cards counted for a plan, jokers first.
struct WildSupply {
  int jokers = 0;
  int deuces = 0;

  bool Any() const { return jokers + deuces > 0; }
  // Takes a joker while any remain, then deuces. Every caller checks Any() first, so a count never
  // drops below zero.
  int TakePoints() {
    const int wild = jokers > 0 ? kRankJoker : kRankDeuce;
    --(jokers > 0 ? jokers : deuces);
    return RankPoints(wild);
  }
};

// A candidate initial meld: the points it reaches, the natural and wild cards it would lay, and
// the wild cards still unused.
struct MeldPlan {
  int points = 0;
  int naturals = 0;
  int wilds = 0;
  WildSupply supply;
};

// Up to three wild cards on each group of three or more, from aces down.
void AddWildsToGroups(const Tallies& t, int minimum, MeldPlan& plan) {
  // Stops as soon as the minimum is reached or the wild cards run out. Only ranks with three or
  // more in hand take wild cards here.
  for (int r = kHighestMeldRank; r >= kLowestMeldRank && plan.points < minimum && plan.supply.Any(); --r) {
    if (t.hand[r] <= 2) continue;
    for (int i = 0; i < kMostWildsInCanasta && plan.supply.Any() && plan.points < minimum; ++i) {
      plan.points += plan.supply.TakePoints();
      ++plan.wilds;
    }
  }
}

// A pair of each rank, with one wild card, from aces down; then wild cards on the groups.
void AddPairsThenWilds(const Tallies& t, int minimum, int topRank, MeldPlan& plan) {
  // The top rank is skipped because TryInitialMeld has already counted its pair and that pair's
  // wild card in the base plan. Each pair adds two naturals and one wild.
  for (int r = kHighestMeldRank; r >= kLowestMeldRank && plan.points < minimum && plan.supply.Any(); --r) {
    if (r == topRank || t.hand[r] != 2) continue;
    plan.points += 2 * RankPoints(r) + plan.supply.TakePoints();
    ++plan.wilds;
    plan.naturals += 2;
  }
  AddWildsToGroups(t, minimum, plan);
}

// With one canasta to go out, the wild cards a plan needs beyond those in the
// pile must be few for the size of the pile.
bool PileTest(const Tallies& t, int minimum, int wildsUsed) {
  // With two canastas required the pile always passes. w counts only the wild cards the pile
  // cannot supply, so a negative w always passes. Example: with minimum 120 and a pile of 8, one
  // wild card from the hand is allowed; with a pile of 11, two are allowed. Any pile over 19
  // passes.
  if (t.required == 2) return true;
  const int w = wildsUsed - (t.pile[kRankJoker] + t.pile[kRankDeuce]);
  const int n = t.pileCount;
  if (minimum < 90 && (n > 14 ? 1 : 0) >= w) return true;
  if (minimum >= 90 && minimum < 120 && (n > 6 ? 1 : 0) >= w) return true;
  if (minimum >= 120 && (n > 10 ? 1 : 0) + (n > 5 ? 1 : 0) >= w) return true;
  return n > 19;
}

int OtherWild(int kind) { return kind == kRankJoker ? kRankDeuce : kRankJoker; }

// The preferred kind of wild card if held, else the other.
int WildOfKind(const Tallies& t, int preferred) { return t.hand[preferred] > 0 ? preferred : OtherWild(preferred); }

// Scans from kHighestMeldRank down to kRankJoker inclusive, so lower ranks in that range count as
// well. An empty hand yields kRankJoker.
int HighestRankHeld(const Tallies& t) {
  for (int r = kHighestMeldRank; r >= kRankJoker; --r)
    if (t.hand[r] > 0) return r;
  return kRankJoker;
}

// Unlike a sum that skips red threes, this one counts every card on the table.
int PointsOnTable(const CardPile& melds) {
  int points = 0;
  for (const Card& c : melds) points += c.points;
  return points;
}

bool OnlyRedThrees(const CardPile& melds) {
  return std::all_of(melds.begin(), melds.end(), [](const Card& c) { return c.IsRedThree(); });
}

}  // namespace

// Each pair is assumed to take one wild card and to leave three cards the hand, and spare wild
// cards are assumed laid on melds. When wild cards run short, each pair left without one adds its
// two cards back. Example: nine cards made of a group of four, a pair and three wild cards give
// pairs 1, spare 2 and leftover 9-3-4-2 = 0, so the hand is near going out.
Expert::LeftoverCount Expert::Leftover(const Tallies& t) {
  int pairs = 0;
  int laid = 0;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    if (t.Group(r) == 2) ++pairs;
    if (t.Group(r) > 2) laid += t.hand[r];
  }
  const int spare = t.Wilds() - pairs;
  int leftover = t.handCount - 3 * pairs - laid - spare;
  if (t.blackThrees >= 3) leftover -= t.blackThrees;
  if (spare < 0) leftover -= 2 * spare;
  return {leftover, spare >= 0 && (leftover == 0 || leftover == 1)};
}

// The base plan counts what is already melded, then the top rank, then groups of three or more
// from the lowest rank up until the minimum is reached. Two plans are built from the base. When
// both reach the minimum, the one using fewer wild cards wins, and a tie goes to plan 1. When
// neither reaches it, plan 0 keeps an empty plan with zero points.
Expert::InitialMeldTrial Expert::TryInitialMeld(const Tallies& t, int topRank, bool useChance, bool withTop) const {
  MeldPlan base;
  base.points = t.meldPoints;
  base.supply = {t.hand[kRankJoker], t.hand[kRankDeuce]};
  if (topRank != 0) {
    base.points += RankPoints(topRank) * t.hand[topRank];
    base.naturals = t.hand[topRank];
    // A pair with the top card needs a wild card.
    if (t.hand[topRank] == 2 && base.supply.Any()) {
      base.points += base.supply.TakePoints();
      base.wilds = 1;
    }
  }
  for (int r = kLowestMeldRank; r <= kHighestMeldRank && base.points < minimum_; ++r) {
    if (r == topRank || t.hand[r] <= 2) continue;
    base.points += RankPoints(r) * t.hand[r];
    base.naturals += t.hand[r];
  }
  MeldPlan naturalsFirst = base;
  AddWildsToGroups(t, minimum_, naturalsFirst);
  MeldPlan pairsWithWilds = base;
  AddPairsThenWilds(t, minimum_, topRank, pairsWithWilds);

  const bool reachA = naturalsFirst.points >= minimum_;
  const bool reachB = pairsWithWilds.points >= minimum_;
  InitialMeldTrial trial;
  if (reachA && reachB)
    trial.plan = pairsWithWilds.wilds < naturalsFirst.wilds ? 2 : 1;
  else
    trial.plan = reachA ? 1 : reachB ? 2 : 0;
  const MeldPlan chosen = trial.plan == 1 ? naturalsFirst : trial.plan == 2 ? pairsWithWilds : MeldPlan{};
  trial.wilds = chosen.wilds;

  // When taking the pile, the hand plus the pile must still cover the cards laid after keeping
  // three per required canasta and nine more. Example: hand 11, pile 10, one canasta: 11+10-3-9 =
  // 9 cards may be laid.
  const bool cardsTest = !withTop || t.handCount + t.pileCount - 3 * t.required - 9 >= chosen.naturals + chosen.wilds ||
                         (t.required == 1 && useChance);
  // Without the top card, a plan up to five points short still passes.
  trial.ok = cardsTest && PileTest(t, minimum_, chosen.wilds) && chosen.points >= minimum_ - (withTop ? 0 : 5);
  return trial;
}

// Records the chosen plan in memory_ for CompleteInitialMeld, which lays pairs only under plan 2.
// CanSpare calls the const TryInitialMeld so that it leaves the plan untouched.
Expert::InitialMeldTrial Expert::CanMakeInitialMeld(const Tallies& t, int topRank, bool useChance, bool withTop) {
  const InitialMeldTrial trial = TryInitialMeld(t, topRank, useChance, withTop);
  memory_.InitialMeldPlan = trial.plan;
  return trial;
}

// Before the initial meld, a rank may go only if the hand holds a card of it and still reaches
// within five points of the minimum without that card.
bool Expert::CanSpare(const Tallies& t, int rank) const {
  if (t.Melded()) return true;
  return t.hand[rank] > 0 && TryInitialMeld(t.WithoutCardInHand(rank), 0, false, false).ok;
}

// Looks for a rank with at least four cards across the hand, the own table and the pile that wild
// cards can bring to a canasta only with the pile's help.
bool Expert::CanastaChanceTest(const Tallies& t) {
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    const int sum = t.hand[r] + t.tabled[r] + t.pile[r];
    // The canasta needs the pile.
    const bool needsPile = t.Wilds() + t.hand[r] + t.tabled[r] <= kCanastaSize - 1;
    if (sum >= 4 && t.Wilds() + sum >= kCanastaSize && needsPile && t.meld[r] < kCanastaSize) return true;
  }
  return false;
}

// The pile's top card is read only after the empty-pile check. This may call CanMakeInitialMeld
// again and so overwrite memory_.InitialMeldPlan.
bool Expert::PileWanted(const Tallies& t) {
  if (t.pileCount == 0) return false;
  const int top = s_.discardPile.Top().rank;
  int triples = 0;
  int bigs = 0;
  int pairsInHand = 0;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    triples += t.Group(r) == 3 ? 1 : 0;
    bigs += t.Group(r) >= 4 ? 1 : 0;
    pairsInHand += t.hand[r] > 1 ? 1 : 0;
  }
  const bool prospects = (triples > 0 && triples + t.Wilds() > 2) || (bigs > 0 && bigs + t.Wilds() > 1);
  // HoldBack is checked after prospects is counted, but it still vetoes the pile before any test
  // that follows.
  if (memory_.HoldBack) return false;
  if (!(t.Melded() || memory_.PlannedDiscardRank != 0 || CanMakeInitialMeld(t, 0, false, false).ok)) return false;

  const int humanWildsAndThrees = t.humanHand[kRankJoker] + t.humanHand[kRankDeuce] + t.humanHand[kRankThree];
  // A human holding many cards, wild cards and threes included, makes the pile unwanted.
  if (t.humanHandCount + t.humanMeldsCount + humanWildsAndThrees > 25) return false;
  if (t.required == 2 && pairsInHand > 4) return true;
  const int humanShown = t.known[top] + t.humanMeld[top];
  // The last test asks whether the human's seen cards of the top rank plus the pile's come to more
  // than six while the human alone shows fewer than seven.
  return (!prospects && t.canastas == 0) || t.pileCount > 19 || (t.handCount > 19 && t.HasCanastas()) ||
         (humanShown + t.pile[top] > 6 && humanShown < 7);
}

// Each side's total gets 300 per canasta plus its table points. The test passes when the human
// trails or has under 5000.
bool Expert::ScoreTest() const {
  const int human = s_.humanTotal + 300 * s_.humanMeldInfo.canastaCount + PointsOnTable(s_.humanMelds);
  const int own = s_.opponentTotal + 300 * s_.opponentMeldInfo.canastaCount + PointsOnTable(s_.opponentMelds);
  return human < own || human < 5000;
}

void Expert::StartOfTurn() {
  const Tallies t = Read();
  // The threshold is compared against a draw below the stock count, so a shrinking stock makes
  // aggressive turns likelier. Example: aggression 50 gives a threshold of 40, which beats any
  // draw from a stock of 30.
  const int r = g_.random.Below(t.stockCount);
  memory_.AggressiveTurn = s_.options.aggression * 0.6 + 10 > r;
  // Once the pile is down to one card, EndgameHold survives only with two or more threes in hand,
  // and the planned discard is dropped.
  if (t.pileCount == 1) {
    memory_.EndgameHold = memory_.EndgameHold && t.hand[kRankThree] >= 2;
    memory_.PlannedDiscardRank = 0;
  }
  const int undealt = t.stockCount + t.pileCount;
  // Example: with 41 cards undealt, HoldBack needs the human to have 36/2+21 = 39 cards or more
  // before this side has melded.
  memory_.HoldBack = undealt < 62 && t.humanHandCount + t.humanMeldsCount >= (77 - undealt) / 2 + 21 && !t.Melded();
}

// ---- Draw phase -------------------------------------------------------------

bool Expert::PileDecision(int topRank) {
  // CanastaChance and leftoverNow are judged without the top card. The meld test counts the top
  // card in hand. The order of the checks matters: a wanted pile decides first, then EndgameHold,
  // then the canasta-required branch.
  const Tallies now = Read();
  memory_.CanastaChance = CanastaChanceTest(now);
  const int leftoverNow = Leftover(now).cards;
  const Tallies trial = now.WithCardInHand(topRank);
  bool meldOK = trial.Melded();
  memory_.WildsForInitialMeld = 0;
  if (!meldOK) {
    const InitialMeldTrial initial = CanMakeInitialMeld(trial, topRank, memory_.CanastaChance, true);
    meldOK = initial.ok;
    memory_.WildsForInitialMeld = initial.wilds;
  }
  if (PileWanted(trial)) return WantedPileDecision(trial, meldOK);

  const int leftoverWithPile = Leftover(now.WithPileInHand()).cards;
  if (memory_.EndgameHold) return EndgameHoldDecision(trial, topRank, meldOK, leftoverNow, leftoverWithPile);
  const bool take = !trial.HasCanastas() && s_.rules.canastaRequired
                        ? TakeForCanasta(trial, topRank, memory_.WildsForInitialMeld, meldOK)
                        : OrdinaryPileDecision(trial, topRank, meldOK, leftoverNow, leftoverWithPile);
  // With one canasta to go out, an early pile is left alone.
  return take && (trial.required != 1 || trial.stockCount < 68);
}

// Even a wanted pile needs meldOK, plus either a stock of at most 70 with more than two cards in
// the pile, or a wild card in the pile.
bool Expert::WantedPileDecision(const Tallies& trial, bool meldOK) {
  // A big hand with a wild card to spare feeds the pile instead.
  const bool spareWild = (trial.hand[kRankDeuce] > 0 && CanSpare(trial, kRankDeuce)) ||
                         (trial.hand[kRankJoker] > 0 && CanSpare(trial, kRankJoker));
  if (trial.handCount > 24 && trial.humanHandCount <= 20 && spareWild) return false;
  return meldOK &&
         ((trial.stockCount <= 70 && trial.pileCount > 2) || trial.pile[kRankJoker] + trial.pile[kRankDeuce] > 0);
}

bool Expert::EndgameHoldDecision(const Tallies& trial, int topRank, bool meldOK, int leftoverNow,
                                 int leftoverWithPile) const {
  // Only an aggressive turn with canastas and at most two leftover cards applies this limit: the
  // pile may add at most one leftover card.
  const bool pileKeepsHandShort =
      memory_.AggressiveTurn && trial.HasCanastas() && leftoverNow <= 2 ? leftoverNow + 1 >= leftoverWithPile : true;
  if (!meldOK) return false;
  // The top card is already counted in the hand, so three of its rank means the top card plus two
  // more.
  const bool topFits = trial.hand[topRank] >= 3 || (trial.meld[topRank] >= 1 && !trial.frozen);
  if (trial.hand[kRankThree] == 0 && memory_.PlannedDiscardRank == 0 && pileKeepsHandShort)
    return topFits || (trial.HasCanastas() && trial.pileCount >= 8 / trial.required);
  return memory_.CanastaChance && topFits;
}

bool Expert::OrdinaryPileDecision(const Tallies& trial, int topRank, bool meldOK, int leftoverNow,
                                  int leftoverWithPile) const {
  if (memory_.AggressiveTurn && trial.HasCanastas() && leftoverNow <= 2)
    return meldOK && leftoverNow + 1 >= leftoverWithPile;
  if (!meldOK) return false;
  // The top card is counted in u because trial holds it in hand.
  const int u = trial.hand[topRank];
  const int v = trial.meld[topRank];
  const int sum = u + v + trial.pile[topRank];
  const int n = trial.pileCount;
  if (sum > 4 && v < kCanastaSize && sum + trial.Wilds() > 7) return true;
  if (trial.required == 2 && ((n >= 3 && (v >= 1 || u >= 3)) || (n > 5 && (v >= 1 || (u == 2 && trial.Wilds() >= 1)))))
    return true;
  // Example: with one canasta required the stock must be down to 61 cards; with two, to 76.
  const bool lateEnough = 15 * trial.required + 46 >= trial.stockCount;
  if (v < 1 || trial.frozen) {
    if (u >= 4) return lateEnough;
    // With three of the rank, the pile must hold at least 8 cards when one canasta is required, or
    // at least 1 when two are.
    if (u == 3) return n >= 15 - 7 * trial.required && lateEnough;
    return false;
  }
  return n > 3;
}

// The tallies are read after the top card joins the hand, so a count of 2 is the top card and one
// more of its rank.
void Expert::TakePile() {
  memory_.PlannedDiscardRank = 0;
  const int top = TakeTopCardIntoHand();
  const Tallies t = Read();
  if (t.meld[top] < 3 && !t.Melded()) {
    // That pair used a wild card in TryInitialMeld. It is taken off the budget that the pair step
    // of CompleteInitialMeld reads.
    if (t.hand[top] == 2) --memory_.WildsForInitialMeld;
    LayRank(top);
    CompleteInitialMeld();
  } else if (t.meld[top] < 3) {
    LayRank(top, 3);
  } else if (t.frozen || (s_.rules.naturalPairRequired && s_.rules.naturalPairForExisting)) {
    LayRank(top, 3);
  } else {
    LayRank(top, 1);
  }
  memory_.CanastaChance = false;
}

// below() reads the live meld points, so every loop stops at the moment the minimum is reached.
// Groups are laid in two passes: first three cards of each marked rank from aces down, then the
// rest of those ranks. Plan 2 then lays one pair per wild card budgeted.
void Expert::CompleteInitialMeld() {
  const auto below = [this] { return s_.opponentMeldPoints < minimum_; };
  std::array<bool, kColumns> marked{};
  for (int r = kHighestMeldRank; r >= kLowestMeldRank && below(); --r) {
    marked[r] = Read().hand[r] > 2;
    if (marked[r]) LayRank(r, 3);
  }
  for (int r = kHighestMeldRank; r >= kLowestMeldRank && below(); --r)
    if (marked[r]) LayRank(r);
  if (memory_.InitialMeldPlan == 2) {
    int k = 1;
    for (int r = kHighestMeldRank; r >= kLowestMeldRank && below() && memory_.WildsForInitialMeld >= k; --r) {
      if (Read().hand[r] != 2) continue;
      LayRank(r);
      ++k;
    }
  }
  // Wild cards on the melds that the rest of the pile will grow most, up to four each.
  int wilds = Read().Wilds();
  // Wild cards go first to melds whose table and pile counts together come to the largest size, at
  // most four each. The local count wilds limits the total.
  for (int size = 8; size >= 3; --size) {
    for (int r = kHighestMeldRank; r >= kLowestMeldRank && below(); --r) {
      const Tallies t = Read();
      if (t.meld[r] == 0 || t.meld[r] + t.pile[r] != size) continue;
      for (int added = 0; added < 4 && wilds > 0 && below(); ++added, --wilds) AddWildCards(g_, r, 1);
    }
  }
}

void Expert::TakeForcedTopCard() {
  // Lays the hand's last card.
  TakeTopCardIntoHand();
  LayFromComputerHand(g_, s_.opponentHand.count - 1);
}

// ---- Meld phase ---------------------------------------------------------------

void Expert::NaturalCanastas() {
  // The tallies are read again only after a lay: reading them is most of a playout's time.
  Tallies t = Read();
  // The laid flag makes the loop re-read the tallies only at the rank after a lay.
  bool laid = false;
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
    if (laid) t = Read();
    laid = false;
    const bool natural = t.Group(r) > kCanastaSize - 1 && t.tabled[r] == t.meld[r];
    // Before the initial meld, a natural canasta is laid only if its own points reach the minimum.
    if (natural && (t.Melded() || RankPoints(r) * kCanastaSize >= minimum_)) {
      LayRank(r);
      laid = true;
    }
  }
}

// plan[r] holds the wild cards a rank needs, or -1 when it is skipped. Ranks are then laid in
// rounds, fewest wild cards first and aces down within a round. After each round the function
// returns unless goOn holds.
void Expert::CompleteCanastas() {
  std::array<int, kColumns> plan;
  plan.fill(-1);
  const Tallies start = Read();
  for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
    const int group = start.Group(r);
    if (group + start.Wilds() < kCanastaSize || group < 4 || start.meld[r] > kCanastaSize - 1) continue;
    const int need = std::max(0, kCanastaSize - group);
    if (kMostWildsInCanasta - start.WildsInMeld(r) >= need) plan[r] = need;
  }
  for (int wildsNeeded = 0; wildsNeeded <= kMostWildsInCanasta; ++wildsNeeded) {
    for (int r = kHighestMeldRank; r >= kLowestMeldRank; --r) {
      if (plan[r] != wildsNeeded) continue;
      const Tallies t = Read();
      // Each lay is re-checked against the tallies, because earlier lays used up wild cards.
      if (t.Wilds() < wildsNeeded || t.handCount < t.hand[r] + wildsNeeded) continue;
      LayCardsOfRank(g_, melds_.layRankScan, r);
      AddWildCards(g_, r, wildsNeeded);
    }
    const Tallies t = Read();
    const bool goOn = memory_.AggressiveTurn || !t.HasCanastas() || t.canastas < t.humanCanastas || t.Wilds() > 5 ||
                      Leftover(t).nearGoingOut;
    if (!goOn) return;
  }
}

void Expert::GoOut() {
  CompleteCanastas();
  ExtendMelds(0);
  LayOutHand();
}

// This only simulates the lays on counts, then calls GoOut if every rule is met. Example: one
// canasta required, groups of 5, 2 and 1, three wild cards: the 5 takes two wild cards and becomes
// the canasta, the pair takes the last one, and the single is the discard.
void Expert::TryGoOut() {
  // Only a bold turn goes out here.
  if (!memory_.AggressiveTurn) return;
  const Tallies t = Read();
  int wilds = t.Wilds();
  int canastas = t.canastas;
  bool ok = true;
  int singles = 0;
  // The groups, biggest first, are judged by their size alone.
  std::array<int, 9> groupsOfSize{};
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
    if (t.Group(r) <= 8) ++groupsOfSize[t.Group(r)];
  for (int size = 8; size >= 1 && ok; --size) {
    for (int group = 0; group < groupsOfSize[size] && ok; ++group) {
      const int need = std::max(0, kCanastaSize - size);
      if (canastas < t.required && size >= 4 && wilds >= need) {
        wilds -= need;  // a canasta completed with wild cards
        ++canastas;
      }
      ok = size != 2 || wilds > 0;
      if (size == 1) ++singles;
      if (size == 2 && wilds > 0) --wilds;
    }
  }
  const int threes = t.hand[kRankThree];
  // Threes fit when there are none, three or more, or exactly one standing as the only single.
  const bool threesFit = threes == 0 || threes > 2 || (singles == 1 && threes == 1);
  if (canastas >= t.required && ok && singles < 2 && threesFit) GoOut();
}

bool Expert::GoesOutNow(const Tallies& t) const {
  // Needs a hand near going out and a passing ScoreTest before any pace test.
  if (!Leftover(t).nearGoingOut || !ScoreTest()) return false;
  const int humanCards = t.humanHandCount + t.humanMeldsCount;
  const int ownShown = t.handCount + (t.frozen ? 0 : t.meldsCount);
  if (memory_.AggressiveTurn) return t.humanCanastas >= t.required - 1 || humanCards >= 35 || ownShown <= 14;
  return humanCards >= 35 || ownShown <= 6 || (t.HumanHasCanastas() && t.humanHandCount <= 3);
}

// With two canastas to go out: the canastas the hand can complete now, and
// whether the hand could then be laid out.
void Expert::LayOutForTwoCanastas() {
  // used starts with every wild card, then adds the hand cards of each rank that can become a
  // canasta. remaining is the rest of the hand.
  const Tallies t = Read();
  int canastas = t.canastas;
  int wildsLeft = t.Wilds();
  int used = t.Wilds();
  for (int size = 8; size >= 4; --size) {
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      const int need = std::max(0, kCanastaSize - size);
      if (t.meld[r] >= kCanastaSize || t.Group(r) != size || wildsLeft < need) continue;
      wildsLeft -= need;
      ++canastas;
      used += t.hand[r];
    }
  }
  const int remaining = t.handCount - used;
  // With at most one canasta and five or more cards in stock, nothing is laid.
  if (canastas <= 1 && t.stockCount >= 5) return;
  if ((remaining != 2 && canastas > 1) || t.stockCount < 5) CompleteCanastas();
  if (remaining < 2 && canastas > 1) {
    ExtendMelds(0);
    LayOutHand();
  }
}

// NaturalCanastas and TryGoOut run before the tallies are read, so t reflects their lays.
void Expert::MeldPhase() {
  NaturalCanastas();
  TryGoOut();
  Tallies t = Read();
  const bool humanGoingOut = t.HumanHasCanastas() && t.humanHandCount < 10;
  const bool humanSlow = t.humanCanastas == 0 && t.required == 1 && t.stockCount < 55 && t.humanMeldsCount <= 4;
  if (t.stockCount < 6 || (!memory_.HoldBack && (humanGoingOut || humanSlow))) {
    CompleteCanastas();
    if (Read().HasCanastas()) {
      ExtendMelds(0);
      LayOutHand();
    }
  }
  if (t.required == 2) LayOutForTwoCanastas();

  t = Read();
  if (t.HasCanastas() || !s_.rules.canastaRequired) {
    if (!t.HasCanastas()) {
      // Example: one canasta still missing needs 7+10 = 17 cards between hand and melds.
      const bool roomToMeld = t.handCount + t.meldsCount >= 7 * (t.required - t.canastas) + 10;
      if (t.HumanHasCanastas() && t.humanHandCount < 5 && !memory_.HoldBack && roomToMeld && t.Melded()) ExtendMelds(1);
    } else if (GoesOutNow(t)) {
      ExtendMelds(0);
      CompleteCanastas();
      LayOutHand();
    } else if (t.humanHandCount < 6 || t.stockCount < 5 ||
               (t.stockCount < 60 && OnlyRedThrees(s_.humanMelds) && memory_.AggressiveTurn)) {
      CompleteCanastas();
      const Tallies after = Read();
      if (after.stockCount < 5 || (after.humanHandCount <= 5 && after.HumanHasCanastas())) ExtendMelds(1);
    }
  }
  t = Read();
  // Example: with one canasta required, EndgameHold starts once the stock is at 71 or fewer and
  // two or more threes are in hand. It is cleared only by StartOfTurn.
  if (3 * t.required + 68 >= t.stockCount && t.hand[kRankThree] > 1) memory_.EndgameHold = true;
}

// ---- Discard phase ------------------------------------------------------------

bool Expert::RedThreeDiscardDue(const Tallies& t) const {
  return s_.rules.redThreeFreezes && t.meld[kThreesColumn] > 0 && t.required == 2 && !t.Melded() && t.handCount < 14;
}

int Expert::FirstRedThreeInMelds() const {
  for (int i = 0; i < s_.opponentMelds.count; ++i)
    if (s_.opponentMelds.cards[i].IsRedThree()) return i;
  return -1;
}

// Returns -1 when the pile is not wanted.
int Expert::WantedPileDiscard(const Tallies& t, int preferred) {
  if (!PileWanted(t)) return -1;
  if (t.hand[kRankThree] > 0) return kRankThree;
  if (t.handCount > 11 && t.humanHandCount <= 20 && t.Wilds() > 0) {
    for (int kind : {preferred, OtherWild(preferred)})
      if (t.hand[kind] > 0 && CanSpare(t, kind)) return kind;
  }
  // The biggest group in hand that the human cannot use and the initial meld can spare.
  for (int cap = 9;;) {
    int best = 0;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
      if (t.hand[r] > 0 && t.hand[r] < cap && !(t.frozen && t.hand[r] == 2)) best = std::max<int>(best, t.hand[r]);
    if (best == 0) return -1;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      if (t.hand[r] != best || (t.frozen && best == 2)) continue;
      if ((t.frozen ? 0 : t.humanMeld[r]) + t.known[r] <= 1 && CanSpare(t, r)) {
        memory_.PlannedDiscardRank = r;
        return r;
      }
    }
    cap = best;
  }
}

// Among the ranks with that group size: the one least useful to the human, by safety levels.
int Expert::SafeRankAmong(const Tallies& t, int size) const {
  // danger is the negated count of the human's known and melded cards of a rank, so 0 is the least
  // useful to the human.
  const auto danger = [&](int r) { return -t.known[r] - (t.frozen ? 0 : t.humanMeld[r]); };
  const bool choosy = t.HasCanastas() || (t.frozen ? 0 : t.humanMeldsCount) + t.humanHandCount <= 25;
  const auto safe = [&](int r) {
    return (t.frozen && t.known[r] < 2) || t.humanMeld[r] + t.known[r] + t.pile[r] < 6 ||
           t.humanMeld[r] + t.known[r] > 6;
  };
  // Each pass finds the highest danger below cap and checks only the first rank at that level. It
  // stops once the danger falls below -8.
  for (int cap = 1;;) {
    bool any = false;
    int best = 0;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      if (t.Group(r) != size || danger(r) >= cap) continue;
      best = any ? std::max(best, danger(r)) : danger(r);
      any = true;
    }
    if (!any) return 0;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      if (t.Group(r) != size || danger(r) != best || (choosy && !safe(r))) continue;
      if (t.hand[r] > 0) return r;
      break;  // the rank taken is not in hand: nothing at this level
    }
    cap = best;
    if (best < -8) return 0;
  }
}

int Expert::LeastUsefulRank(const Tallies& t) const {
  // Group sizes are tried smallest first, each pass raising floor past the size just tried. A
  // three is preferred once the stock is at 69 or fewer.
  for (int floor = 0;;) {
    int size = 0;
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
      if (t.Group(r) > floor && (size == 0 || t.Group(r) < size)) size = t.Group(r);
    if (size == 0 || size >= 9) break;
    if (size >= 2 && t.hand[kRankThree] > 0 && t.stockCount <= 69) return kRankThree;
    if (const int r = SafeRankAmong(t, size); r != 0) return r;
    floor = size;
  }
  for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r)
    if (t.hand[r] > 0 && t.humanTabled[r] != t.humanMeld[r]) return r;
  return -1;
}

DiscardChoice Expert::ChooseDiscard() {
  // Below(10) > 7 leaves two draws of ten that prefer the joker.
  const int preferred = g_.random.Below(10) > 7 ? kRankJoker : kRankDeuce;
  const Tallies t = Read();
  if (memory_.EndgameHold && t.hand[kRankThree] > 0) return FirstOfRank(kRankThree);
  // A single card left is not discarded.
  if (t.handCount == 1) return {0, -1};
  if (t.Wilds() > 2 * t.required + 2 && (t.frozen || !t.HasCanastas())) return FirstOfRank(WildOfKind(t, preferred));
  if (RedThreeDiscardDue(t))
    if (const int i = FirstRedThreeInMelds(); i >= 0) return {-1, i};
  const int planned = memory_.PlannedDiscardRank;
  if (planned != 0 && t.hand[planned] > 0 && CanSpare(t, planned)) return FirstOfRank(planned);
  memory_.PlannedDiscardRank = 0;

  int chosen = WantedPileDiscard(t, preferred);
  const bool wildToSpare = t.Wilds() > 3 || (t.Wilds() > 0 && t.HasCanastas());
  const bool humanAboutToGoOut =
      t.humanHandCount - t.known[kRankJoker] - t.known[kRankDeuce] - t.known[kRankThree] <= 7 && t.humanMeldsCount > 19;
  if (wildToSpare && humanAboutToGoOut && !t.frozen && !memory_.EndgameHold) chosen = WildOfKind(t, preferred);
  if (chosen < 0) {
    chosen = LeastUsefulRank(t);
    if (chosen >= 0) memory_.PlannedDiscardRank = chosen;
  }
  // The last fallback discards a three once the stock is at 69 or fewer, and otherwise the highest
  // rank held.
  if (chosen < 0) chosen = t.hand[kRankThree] == 0 || t.stockCount > 69 ? HighestRankHeld(t) : kRankThree;
  // Do not hand a last card to a human who can lay it.
  if (t.pileCount == 0 && t.humanHandCount == 1 && t.humanMeld[chosen] >= 1) {
    chosen = HighestRankHeld(t);
    for (int r = kLowestMeldRank; r <= kHighestMeldRank; ++r) {
      if (t.hand[r] > 0 && t.humanMeld[r] == 0) {
        chosen = r;
        break;
      }
    }
  }
  return FirstOfRank(chosen);
}

}  // namespace meldora
