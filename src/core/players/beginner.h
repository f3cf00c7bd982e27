#pragma once

#include "core/players/initial_meld.h"
#include "core/players/strategy.h"

namespace meldora {

// Computer level 0: plain, deterministic rules; no memory between turns and
// no use of the cards the human took with the pile. It goes out as soon as it
// has its canastas and its hand allows it.
class Beginner : public Strategy {
 public:
  explicit Beginner(Game& g) : Strategy(g, kBeginnerMelds) {}

  // Whether the hand can make the initial meld and keep a card.
  InitialMeldVerdict InitialMeldTest(const Tallies& t) const;

  void TakePile() override;
  DiscardChoice ChooseDiscard() override;
  void PlayTwin(Game& copy, Step step) const override { PlayAs<Beginner>(copy, step); }

 protected:
  bool PileDecision(int topRank) override;
  void MeldPhase() override;
};

}  // namespace meldora
