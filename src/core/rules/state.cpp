// Bookkeeping over the game state: phases, snapshots, counts and tallies.
#include <algorithm>
#include <cstdint>

#include "core/rules/game.h"

namespace meldora {

// Two cases get their own text: drawing from an exhausted stock, and the opponent's turn in a
// network game, which names the opponent. Every other phase indexes kPhaseTexts directly, so phase
// must lie in 0..9.
std::string PhaseText(const GameState& s, Phase phase) {
  if (phase == kPhaseDraw && s.stockExhausted) return std::string(kStockExhaustedPhaseText);
  if (phase == kPhaseOpponent && s.networkGameActive) return "It's " + s.opponentName + "'s turn";
  return std::string(kPhaseTexts[phase]);
}

// The status error is always cleared here, so an error stays shown only until the next phase
// change.
void SetPhase(Game& g, Phase phase) {
  GameState& s = g.state;
  // The meld phase tells how many right clicks discard.
  if (phase == kPhaseMeld && s.options.discardClicks == 2) phase = kPhaseMeldDoubleClick;
  else if (phase == kPhaseMeldDoubleClick && s.options.discardClicks != 2) phase = kPhaseMeld;
  s.turnPhase = phase;
  s.statusError = 0;
  g.host.ShowPhase(phase, s);
  g.host.ShowEndHand(s.stockExhausted, phase == kPhaseDraw);
}

// index selects from kStatusErrorTexts and must lie in 0..9. Only kErrCannotDiscard appends
// s.discardRefusal, which must be set before the call.
void ShowStatusError(Game& g, int index) {
  GameState& s = g.state;
  s.statusError = index;
  std::string text(kStatusErrorTexts[index]);
  if (index == kErrCannotDiscard) text += s.discardRefusal;
  g.host.ShowStatusError(index, text);
}

// Saves the human's hand, melds, meld info and the discard pile so RestoreTurnSnapshot can undo
// the turn. The stock and the opponent's cards are not saved.
void TakeTurnSnapshot(GameState& s) {
  s.discardSnapshot = s.discardPile;
  s.humanHandSnapshot = s.humanHand;
  s.humanMeldsSnapshot = s.humanMelds;
  s.humanMeldInfoSnapshot = s.humanMeldInfo;
}

void RestoreTurnSnapshot(GameState& s) {
  s.humanHand = s.humanHandSnapshot;
  s.humanMelds = s.humanMeldsSnapshot;
  s.humanMeldInfo = s.humanMeldInfoSnapshot;
  s.discardPile = s.discardSnapshot;
}

int MeldColumnOf(const GameState& s, const Card& card) {
  // Clamped, so a card lying past either edge still maps to column 0 or to the last column.
  return std::clamp(s.geometry.ColumnOf(card.x), 0, kColumns - 1);
}

namespace {

void ClearCounts(GameState& s) {
  for (int side = 0; side < 2; ++side) {
    s.meldCount[side] = {};
    s.handCount[side] = {};
  }
}

void CountHands(GameState& s) {
  for (const Card& c : s.humanHand) ++s.handCount[kHuman][c.rank];
  for (const Card& c : s.opponentHand) ++s.handCount[kOpponent][c.rank];
}

// A meld pile by the columns its cards lie in and, for the tally, by their own ranks.
void CountMelds(const CardPile& melds, const ColumnOfX& columnOf, RankCounts& byColumn, RankCounts* byRank) {
  for (const Card& c : melds) {
    ++byColumn[columnOf(c.x)];
    if (byRank) ++(*byRank)[c.rank];
  }
}

}  // namespace

// With kept counts only the tally is refreshed, and the existing per-side counts are trusted.
// Otherwise the meld and hand counts are rebuilt from scratch, while pileCount and the tally are
// left untouched.
void Recount(GameState& s) {
  if (s.counts.kept) {
    RefreshRankTally(s);
    return;
  }
  ClearCounts(s);
  const ColumnOfX columnOf(s.geometry);
  CountMelds(s.humanMelds, columnOf, s.meldCount[kHuman], nullptr);
  CountMelds(s.opponentMelds, columnOf, s.meldCount[kOpponent], nullptr);
  CountHands(s);
}

// Recount and the tally in one pass over each pile.
void CountPiles(GameState& s) {
  // Rebuilds every count and the tally from the piles. counts.current then takes the value of
  // counts.kept, so the incremental CountHandCard, CountMeldCard and CountPileCard updates run
  // only while counts are kept.
  ClearCounts(s);
  RankTally& t = s.tally;
  t = RankTally{};
  const ColumnOfX columnOf(s.geometry);
  CountMelds(s.humanMelds, columnOf, s.meldCount[kHuman], &t.humanTabled);
  CountMelds(s.opponentMelds, columnOf, s.meldCount[kOpponent], &t.tabled);
  CountHands(s);
  s.pileCount = {};
  for (const Card& c : s.discardPile) ++s.pileCount[c.rank];
  for (const Card& c : s.knownHumanCards) ++t.known[c.rank];
  t.blackThrees = CountBlackThrees(s.opponentHand);
  t.pileBlackThrees = CountBlackThrees(s.discardPile);
  s.counts.current = s.counts.kept;
}

namespace {

// Adds the signed change in int arithmetic and stores the result back as a CardCount.
void Follow(CardCount& count, int change) { count = static_cast<CardCount>(count + change); }

}  // namespace

// Adjusts the counts for a card entering a hand (+1) or leaving it (-1). Until CountPiles has set
// counts.current the call does nothing. Black threes are tallied for the opponent's hand only.
void CountHandCard(GameState& s, Side side, const Card& card, int change) {
  if (!s.counts.current) return;
  Follow(s.handCount[side][card.rank], change);
  if (side == kOpponent && card.IsBlackThree()) s.tally.blackThrees += change;
}

void CountMeldCard(GameState& s, Side side, const Card& card, int change) {
  if (!s.counts.current) return;
  // The column is taken from the card's current x, so a removal must be counted while the card
  // still lies where it was added.
  Follow(s.meldCount[side][MeldColumnOf(s, card)], change);
  Follow((side == kHuman ? s.tally.humanTabled : s.tally.tabled)[card.rank], change);
}

void CountPileCard(GameState& s, const Card& card, int change) {
  if (!s.counts.current) return;
  Follow(s.pileCount[card.rank], change);
  if (card.IsBlackThree()) s.tally.pileBlackThrees += change;
}

// True when any of the six piles holds a card.
bool TableDealt(const GameState& s) {
  return s.stock.count + s.discardPile.count + s.humanHand.count + s.opponentHand.count + s.humanMelds.count +
             s.opponentMelds.count >
         0;
}

// The minimum points for a first meld, by the side's running total: 15 below zero, 50 below 1500,
// 90 below 3000, and 120 from then on. For example 2999 needs 90 and 3000 needs 120.
int InitialMeldMinimum(int total) {
  if (total < 0) return 15;
  if (total < 1500) return 50;
  if (total < 3000) return 90;
  return 120;
}

// Recounts first so the column counts match the melds. Red threes never score, and with validOnly
// so do cards whose column holds fewer than three. Example: three kings in one column and two
// queens in another give only the kings' points.
int MeldPoints(GameState& s, Side side, bool validOnly) {
  Recount(s);
  const ColumnOfX columnOf(s.geometry);
  int points = 0;
  for (const Card& c : MeldsOf(s, side)) {
    if (c.IsRedThree()) continue;
    if (validOnly && s.meldCount[side][columnOf(c)] < 3) continue;
    points += c.points;
  }
  return points;
}

int HumanMeldPoints(GameState& s, bool validOnly) { return MeldPoints(s, kHuman, validOnly); }

int CountRank(const CardPile& pile, int rank) {
  return static_cast<int>(std::count_if(pile.begin(), pile.end(), [rank](const Card& c) { return c.rank == rank; }));
}

int CountBlackThrees(const CardPile& pile) {
  return static_cast<int>(std::count_if(pile.begin(), pile.end(), [](const Card& c) { return c.IsBlackThree(); }));
}

// The short name is used in captions and the long one inside sentences.
std::string OpponentShortName(const GameState& s) { return s.networkGameActive ? s.opponentName : "Computer"; }

std::string OpponentLongName(const GameState& s) { return s.networkGameActive ? s.opponentName : "the computer"; }

}  // namespace meldora
