// Thousands of seeded random moves by the human against a scripted opponent:
// every card stays accounted for and the totals add up.
#include <gtest/gtest.h>

#include <map>

#include "core/input/input.h"
#include "core/players/strategy.h"
#include "core/rules/game.h"

namespace meldora {
namespace {

// Keeps its own record of what the game's totals should be: each scored hand adds both sides'
// totals, a game over zeroes them, and a pile given back costs the human 50. The test compares
// these against the game after every step and asserts that no error message was shown.
class CheckingHost : public Host {
 public:
  int failures = 0;
  int expectedHuman = 0;
  int expectedOpponent = 0;
  int hands = 0;

  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override {
    // Only error messages count as failures; the base host still supplies the answer, so play goes
    // on.
    if (kind == MessageKind::Error) ++failures;
    return Host::MessageBox(kind, text, buttons);
  }
  void ShowScoring(const HandResultView& view) override {
    expectedHuman += view.human[HandScore::kTotal];
    expectedOpponent += view.opponent[HandScore::kTotal];
    ++hands;
  }
  bool ShowGameOver(const GameOverView&) override {
    expectedHuman = 0;
    expectedOpponent = 0;
    return true;
  }
  // The UndoPile token goes out when the human gives back a taken pile, which costs 50 points, so
  // the expected total drops by the same amount.
  void SendGameCommand(PeerToken token, const std::string&) override {
    if (token == PeerToken::UndoPile) expectedHuman -= 50;
  }
};

// Each physical card exactly once: one of each natural per pack, two jokers per pack.
bool EveryCardOnce(const GameState& s) {
  // Two packs give 104 naturals, each its own (code, deck) key, plus one joker key per pack, which
  // makes 106 keys. The joker keys must each be seen twice and the others once, so all 108 cards
  // are counted.
  std::map<std::pair<int, int>, int> seen;
  for (const CardPile* pile : {&s.stock, &s.discardPile, &s.opponentHand, &s.humanHand, &s.opponentMelds,
                               &s.humanMelds})
    for (const Card& c : *pile) ++seen[{c.code, c.deck}];
  if (seen.size() != 106) return false;
  for (const auto& [card, n] : seen)
    if (n != (card.first == kJoker ? 2 : 1)) return false;
  return true;
}

// Needs a non-empty pile; the human's callers check Empty first.
Card RandomCard(const CardPile& pile, Random& r) { return pile.cards[r.Below(pile.count)]; }

// Clicks one pixel inside the card's corner so the point falls on that card.
void ClickOn(Game& g, MouseButton button, const Card& c, Modifiers mods) { MouseUp(g, button, c.x + 1, c.y + 1, mods); }

void HumanAction(Game& g, Random& r) {
  GameState& s = g.state;
  const TableGeometry& geo = s.geometry;
  // The first flag is set one time in four and the second one time in five.
  const Modifiers mods{r.Below(4) == 0, r.Below(5) == 0};
  // Mostly what a player would do next, sometimes anything at all.
  if (s.mayDraw && r.Below(4) != 0) {
    MouseUp(g, MouseButton::Left, geo.leftMargin, r.Below(3) == 0 ? geo.discardY : geo.stockY, {});
    return;
  }
  // Discards with as many right-clicks as the option needs. If the discard was refused, hasDrawn
  // is still set, and half the time everything is undone.
  if (s.hasDrawn && !s.humanHand.Empty() && r.Below(3) == 0) {
    const Card c = RandomCard(s.humanHand, r);
    for (int i = 0; i < s.options.discardClicks; ++i) ClickOn(g, MouseButton::Right, c, {});
    if (s.hasDrawn && r.Below(2) == 0) UndoAll(g);
    return;
  }
  // Otherwise the twelve cases are equally likely. Cases 2–4 weight clicks on hand cards three
  // times as heavily as the single cases.
  switch (r.Below(12)) {
    case 0: MouseUp(g, MouseButton::Left, geo.leftMargin, geo.stockY, {}); break;
    case 1: MouseUp(g, MouseButton::Left, geo.leftMargin, geo.discardY, {}); break;
    case 2: case 3: case 4:
      if (!s.humanHand.Empty()) ClickOn(g, MouseButton::Left, RandomCard(s.humanHand, r), mods);
      break;
    case 5:
      if (!s.humanMelds.Empty()) ClickOn(g, MouseButton::Left, RandomCard(s.humanMelds, r), mods);
      break;
    case 6: case 7:
      if (!s.humanHand.Empty()) {
        const Card c = RandomCard(s.humanHand, r);
        for (int i = 0; i < s.options.discardClicks; ++i) ClickOn(g, MouseButton::Right, c, {});
      }
      break;
    case 8: UndoMeld(g); break;
    // Only one time in four within this case, so about 1 in 48 of these picks.
    case 9: if (r.Below(4) == 0) UndoAll(g); break;
    case 10: EndHandButton(g); break;
    default: {
      // Twelve keys, matching Below(12).
      static const char* keys[] = {"F6", "F7", "F8", "F9", "F10", "Esc", "9", "K", "A", "W", "0", "5"};
      KeyDown(g, keys[r.Below(12)], mods);
    }
  }
}

// The opponent draws, lays any three of a rank, and discards or passes.
void OpponentTurn(Game& g, Random& r) {
  GameState& s = g.state;
  if (s.stock.Empty()) {
    // With no stock left the opponent cannot draw, so it hands the turn over instead.
    ApplyPeerCommand(g, "HANDOVER", {});
    return;
  }
  ApplyPeerCommand(g, "DRAWNEW", {});
  // Refreshes handCount, which the rank loop reads.
  Recount(s);
  // Melding stops once three or fewer cards remain. The inner loop walks backwards because each
  // MELD removes a card, which would shift the indices still to visit.
  for (int rank = kRankFour; rank < kColumns && s.opponentHand.count > 3; ++rank) {
    if (s.handCount[kOpponent][rank] < 3) continue;
    for (int i = s.opponentHand.count - 1; i >= 0; --i)
      if (s.opponentHand.cards[i].rank == rank) ApplyPeerCommand(g, "MELD", {std::to_string(s.opponentHand.cards[i].code)});
  }
  // With at most one card and too few canastas the opponent could not go out by discarding, so it
  // passes.
  if (s.opponentHand.count <= 1 && s.opponentMeldInfo.canastaCount < s.rules.canastasToGoOut) {
    ApplyPeerCommand(g, "PASSDISCARD", {});
    return;
  }
  ApplyPeerCommand(g, "DISCARD", {std::to_string(RandomCard(s.opponentHand, r).code)});
}

TEST(RandomPlay, CardsAndTotalsStayConsistent) {
  int totalHands = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    CheckingHost host;
    Random random(seed);
    Game g(host, random, PlayComputerTurn);
    GameState& s = g.state;
    s.options.level = kScriptedLevel;
    s.options.delayMs = 0;
    // Odd seeds use one discard click and even seeds two.
    s.options.discardClicks = 1 + static_cast<int>(seed % 2);
    // Every third seed uses Hoyle rules and every fifth freezes on red threes; seed 15 gets both.
    if (seed % 3 == 0) s.rules = HoyleRules();
    if (seed % 5 == 0) s.rules.redThreeFreezes = true;
    // A separate generator drives the moves, so they do not draw from the game's own random
    // stream.
    Random moves(seed * 7919);
    NewGame(g);
    for (int step = 0; step < 3000; ++step) {
      if (s.opponentsTurn) OpponentTurn(g, moves);
      else HumanAction(g, moves);
      ASSERT_TRUE(EveryCardOnce(s)) << "seed " << seed << " step " << step;
      ASSERT_EQ(host.failures, 0) << "seed " << seed << " step " << step;
      ASSERT_EQ(s.humanTotal, host.expectedHuman) << "seed " << seed << " step " << step;
      ASSERT_EQ(s.opponentTotal, host.expectedOpponent) << "seed " << seed << " step " << step;
    }
    totalHands += host.hands;
  }
  // Over 60 seeds this demands more than five finished hands per game on average.
  EXPECT_GT(totalHands, 300) << "the random moves should finish many hands";
}

}  // namespace
}  // namespace meldora
