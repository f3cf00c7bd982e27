#pragma once

#include "core/players/strategy.h"

namespace meldora {

// Computer level 2: reads the cards the human took with the pile and the
// human's wild cards and threes in hand, keeps a discard plan between turns,
// and plays more or less boldly by the aggressiveness (through a flag drawn
// anew every turn).
class Expert : public Strategy {
 public:
  explicit Expert(Game& g) : Strategy(g, kExpertMelds), memory_(g.state.memory) {}

  // Cards left over when the hand is laid out as far as it goes; near going
  // out when no pair lacks its wild card and at most one card is left.
  struct LeftoverCount {
    int cards = 0;
    bool nearGoingOut = false;
  };
  static LeftoverCount Leftover(const Tallies& t);

  // Whether the hand (with the top card of topRank, when given, already in
  // it) can be laid for the minimum; the wild cards and the plan it uses.
  struct InitialMeldTrial {
    bool ok = false;
    int wilds = 0;
    int plan = 0;  // 1 naturals first, 2 pairs with wild cards, 0 none
  };
  InitialMeldTrial TryInitialMeld(const Tallies& t, int topRank, bool useChance, bool withTop) const;
  // TryInitialMeld, remembered as the InitialMeldPlan.
  InitialMeldTrial CanMakeInitialMeld(const Tallies& t, int topRank, bool useChance, bool withTop);
  // Whether a card of that rank can leave the hand without spoiling the initial meld.
  bool CanSpare(const Tallies& t, int rank) const;
  static bool CanastaChanceTest(const Tallies& t);
  // The pile is worth taking (and worth feeding) whatever its top card.
  bool PileWanted(const Tallies& t);
  bool ScoreTest() const;

  void TakePile() override;
  // The Expert lays the forced top card alone.
  void TakeForcedTopCard() override;
  bool WholeEndOfTurnWhenEndingHand() const override { return true; }
  DiscardChoice ChooseDiscard() override;
  void PlayTwin(Game& copy, Step step) const override { PlayAs<Expert>(copy, step); }

 protected:
  void StartOfTurn() override;
  bool PileDecision(int topRank) override;
  void MeldPhase() override;

 private:
  bool WantedPileDecision(const Tallies& trial, bool meldOK);
  bool EndgameHoldDecision(const Tallies& trial, int topRank, bool meldOK, int leftoverNow, int leftoverWithPile) const;
  bool OrdinaryPileDecision(const Tallies& trial, int topRank, bool meldOK, int leftoverNow,
                            int leftoverWithPile) const;
  void CompleteInitialMeld();
  void NaturalCanastas();
  void CompleteCanastas();
  void TryGoOut();
  void GoOut();
  bool GoesOutNow(const Tallies& t) const;
  void LayOutForTwoCanastas();
  void ExtendMelds(int keep) { meldora::ExtendMelds(g_, melds_, keep); }
  void LayOutHand() { meldora::LayOutHand(g_, melds_); }
  int WantedPileDiscard(const Tallies& t, int preferred);
  int LeastUsefulRank(const Tallies& t) const;
  int SafeRankAmong(const Tallies& t, int size) const;
  bool RedThreeDiscardDue(const Tallies& t) const;
  int FirstRedThreeInMelds() const;

  ComputerMemory& memory_;
};

}  // namespace meldora
