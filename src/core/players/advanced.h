#pragma once

#include "core/players/initial_meld.h"
#include "core/players/strategy.h"

namespace meldora {

// Computer level 1: simpler rules than the Expert, two random tests, the
// shared EndgameHold flag and the human's visible melds; it ignores the
// aggressiveness and the cards the human took with the pile.
class Advanced : public Strategy {
 public:
  explicit Advanced(Game& g) : Strategy(g, kAdvancedMelds) {}

  // Whether the hand can make the initial meld keeping seven cards (counting
  // cardsComing, the rest of a pile about to be taken), with few enough pairs
  // for the minimum.
  InitialMeldVerdict InitialMeldTest(const Tallies& t, int cardsComing = 0) const;
  // The lowest rank whose cards with wild cards make a canasta worth the minimum; 0 when none.
  int CanastaInitialMeld(const Tallies& t) const;

  void TakePile() override;
  DiscardChoice ChooseDiscard() override;
  void PlayTwin(Game& copy, Step step) const override { PlayAs<Advanced>(copy, step); }

 protected:
  bool PileDecision(int topRank) override;
  void MeldPhase() override;

 private:
  bool LaysOut(const Tallies& t);
  DiscardChoice DiscardFromBigPile(const Tallies& t) const;
  DiscardChoice DiscardFromSmallPile(const Tallies& t);
};

}  // namespace meldora
