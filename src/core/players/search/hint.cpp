/*
 * Finds a hint for the human's seat and checks that it still applies. ComputeHint returns nothing
 * unless HintPossible holds, sets the opponent's level in the search settings, asks a SearchPlayer
 * for a move, and packs the move with its words, first click and outline. HintStillFits compares
 * the turn flags, the counts and every visible pile card by card.
 */
#include "core/players/search/hint.h"

#include <algorithm>

namespace meldora {

namespace {

bool SamePile(const CardPile& a, const CardPile& b) {
  // Comparing counts first keeps std::equal from reading past the end of b.
  return a.count == b.count &&
         std::equal(a.begin(), a.end(), b.begin(), [](const Card& x, const Card& y) { return x.SameCard(y); });
}

}  // namespace

bool HintPossible(const GameState& s) {
  // With no cards anywhere, no hand has been dealt, so no hint is offered.
  const bool dealt = s.humanHand.count + s.stock.count + s.discardPile.count > 0;
  return dealt && !TurnOver(s);
}

int OpponentModel(const GameState& s) {
  const int level = s.options.level;
  // && binds before ?:, so a network game always gets kExpert, whatever the level.
  return !s.networkGameActive && (level == kBeginner || level == kAdvanced) ? level : kExpert;
}

std::optional<Hint> ComputeHint(const GameState& s, SearchSettings settings, std::uint64_t seed) {
  if (!HintPossible(s)) return std::nullopt;
  // `settings` is taken by value, so this change stays out of the caller's copy.
  settings.levels.opponent = OpponentModel(s);
  SearchPlayer player(settings, seed);
  const std::optional<SeatMove> move = player.Suggest(s);
  if (!move) return std::nullopt;
  return Hint{*move, DescribeMove(s, *move), TargetOf(s, *move), OutlineOf(s, *move)};
}

bool HintStillFits(const GameState& asked, const GameState& now) {
  // The stock and the opponent's hand are compared by count only, so a change in hidden cards
  // alone keeps the hint.
  return asked.handSerial == now.handSerial && asked.opponentsTurn == now.opponentsTurn &&
         asked.mayDraw == now.mayDraw && asked.hasDrawn == now.hasDrawn &&
         asked.topCardPending == now.topCardPending && asked.stock.count == now.stock.count &&
         asked.opponentHand.count == now.opponentHand.count && SamePile(asked.humanHand, now.humanHand) &&
         SamePile(asked.humanMelds, now.humanMelds) && SamePile(asked.opponentMelds, now.opponentMelds) &&
         SamePile(asked.discardPile, now.discardPile) && asked.rules == now.rules;
}

}  // namespace meldora
