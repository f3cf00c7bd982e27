#pragma once

#include "core/players/meld_building.h"
#include "core/players/tallies.h"

namespace meldora {

// What the Advanced and Beginner levels count towards an initial meld: the
// groups of three or more from fours upwards, then pairs from aces downwards
// with a wild card each (jokers first), until the minimum is reached.
struct InitialMeldCount {
  int points = 0;
  int cards = 0;
  int pairs = 0;
};
InitialMeldCount CountInitialMeld(const Tallies& t, int minimum);

// A level's verdict on the count: whether the initial meld can be made, and
// the pairs it lays (counted whatever the verdict).
struct InitialMeldVerdict {
  bool holds = false;
  int pairs = 0;
};

// Lays the counted pairs (each with its wild card), then whole ranks of the
// first hand cards that can make a meld, until the melds reach the minimum.
void MakeInitialMeld(Game& g, const MeldPolicy& policy, int minimum, int pairs);
// Adds wild cards from the hand onto the melds, aces downwards, while the
// melds are below the minimum and a meld's natural cards outnumber its wild ones.
void AddWildsToMinimum(Game& g, int minimum);

}  // namespace meldora
