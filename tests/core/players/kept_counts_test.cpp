// The counts a computer turn keeps current as its cards move must equal a
// fresh count of the piles after every card it moves: a move that forgets to
// update them would change the computer's play without breaking any rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "core/players/seats.h"
#include "core/players/strategy.h"

namespace meldora::testing {
namespace {

#ifdef MELDORA_SLOW_BUILD
constexpr int kHandsPerCase = 40;
#else
constexpr int kHandsPerCase = 400;
#endif

template <typename Counts>
bool SameCounts(const Counts& a, const Counts& b) {
  return std::equal(std::begin(a), std::end(a), std::begin(b));
}

// What differs between the counts kept and those counted afresh; empty when nothing.
std::string CountsDiffer(const GameState& kept, const GameState& fresh) {
  std::ostringstream out;
  for (int side : {kHuman, kOpponent}) {
    if (!SameCounts(kept.meldCount[side], fresh.meldCount[side])) out << " meldCount[" << side << "]";
    if (!SameCounts(kept.handCount[side], fresh.handCount[side])) out << " handCount[" << side << "]";
  }
  if (!SameCounts(kept.pileCount, fresh.pileCount)) out << " pileCount";
  if (kept.tally.tabled != fresh.tally.tabled) out << " tabled";
  if (kept.tally.humanTabled != fresh.tally.humanTabled) out << " humanTabled";
  if (kept.tally.known != fresh.tally.known) out << " known";
  if (kept.tally.blackThrees != fresh.tally.blackThrees) out << " blackThrees";
  if (kept.tally.pileBlackThrees != fresh.tally.pileBlackThrees) out << " pileBlackThrees";
  return out.str();
}

// Hears of every card the computer moves (each move flies, repaints or
// pauses) and then compares the counts kept with a fresh count.
class CountCheckingHost : public Host {
 public:
  void AnimateCard(const Card&, int, int, int, int, bool) override { Check("flight"); }
  void RepaintTable() override { Check("repaint"); }
  void PauseMs(int) override { Check("pause"); }

  const GameState* state = nullptr;
  int checks = 0;
  std::string firstMismatch;

 private:
  void Check(const char* when) {
    if (!state->counts.current) return;
    ++checks;
    GameState fresh = *state;  // a copy counts afresh
    RefreshRankTally(fresh);
    const std::string differ = CountsDiffer(*state, fresh);
    if (!differ.empty() && firstMismatch.empty()) firstMismatch = std::string("at a ") + when + ":" + differ;
  }
};

struct KeptCountsCase {
  const char* name;
  int first;
  int second;
  RuleSettings rules;
};

RuleSettings TwoCanastas() {
  RuleSettings rules;
  rules.canastasToGoOut = 2;
  return rules;
}

void PrintTo(const KeptCountsCase& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<KeptCountsCase>& info) { return info.param.name; }

class KeptCountsInPlay : public ::testing::TestWithParam<KeptCountsCase> {};

// A hand between the two levels of a case, both seats taking turns in the
// opponent's place as in self-play.
class HandBetweenLevels {
 public:
  HandBetweenLevels(Host& host, const KeptCountsCase& c, int hand)
      : case_(c), random_(static_cast<std::uint64_t>(hand) + 1), game_(host, random_, PlayComputerTurn) {
    GameState& s = game_.state;
    s.rules = c.rules;
    s.options.delayMs = 0;
    s.options.showTurns = false;
    s.options.dealNextHand = false;
  }

  void Deal(int firstMover) {
    Seat(firstMover);
    ResetHand(game_);
    BuildStock(game_);
    DealCards(game_, kOpponent);
  }
  // The side to move takes the opponent's place, at its level.
  void Seat(int side) {
    seats_.SeatAsOpponent(game_.state, side);
    game_.state.options.level = side == 0 ? case_.first : case_.second;
  }
  bool Over(int turn) const { return game_.state.turnPhase == kPhaseHandOver || turn >= 1000; }

  Game& game() { return game_; }
  GameState& state() { return game_.state; }
  SeatExchange& seats() { return seats_; }

 private:
  const KeptCountsCase& case_;
  Random random_;
  Game game_;
  SeatExchange seats_;
};

TEST_P(KeptCountsInPlay, EqualAFreshCountAfterEveryMove) {
  const KeptCountsCase& c = GetParam();
  CountCheckingHost host;
  for (int hand = 0; hand < kHandsPerCase; ++hand) {
    HandBetweenLevels play(host, c, hand);
    host.state = &play.state();
    play.Deal(hand % 2);
    for (int turn = 0, mover = hand % 2; !play.Over(turn); ++turn, mover = 1 - mover) {
      play.Seat(mover);
      StartOpponentTurn(play.game());
      ASSERT_EQ(host.firstMismatch, "") << c.name << ", hand " << hand << ", turn " << turn;
    }
  }
  EXPECT_GT(host.checks, 1000) << c.name;
}

const KeptCountsCase kCases[] = {
    {"expert_expert", kExpert, kExpert, {}},
    {"expert_advanced", kExpert, kAdvanced, {}},
    {"advanced_beginner", kAdvanced, kBeginner, {}},
    {"beginner_expert", kBeginner, kExpert, {}},
    {"expert_expert_two_canastas", kExpert, kExpert, TwoCanastas()},
    {"advanced_beginner_two_canastas", kAdvanced, kBeginner, TwoCanastas()},
    {"expert_advanced_hoyle", kExpert, kAdvanced, HoyleRules()},
    {"beginner_beginner_hoyle", kBeginner, kBeginner, HoyleRules()},
};

INSTANTIATE_TEST_SUITE_P(Levels, KeptCountsInPlay, ::testing::ValuesIn(kCases), CaseName);

class CarriedCountsInPlay : public ::testing::TestWithParam<KeptCountsCase> {};

// Self-play carries the counts of a computer turn to the next one, the seats
// exchanged between: put back, they must equal a fresh count, the cards the
// new mover knows of the other seat and its black threes counted anew.
TEST_P(CarriedCountsInPlay, EqualAFreshCountAtTheNextTurn) {
  const KeptCountsCase& c = GetParam();
  Host host;
  int compared = 0;
  for (int hand = 0; hand < kHandsPerCase; ++hand) {
    HandBetweenLevels play(host, c, hand);
    GameState& s = play.state();
    CarriedCounts carried;
    play.Deal(hand % 2);
    for (int turn = 0, mover = hand % 2; !play.Over(turn); ++turn, mover = 1 - mover) {
      play.Seat(mover);
      const KeptCounts kept(s);
      carried.PutBack(s, play.seats().OpponentSide());
      if (s.counts.current) {
        GameState fresh = s;  // a copy counts afresh
        RefreshRankTally(fresh);
        ASSERT_EQ(CountsDiffer(s, fresh), "") << c.name << ", hand " << hand << ", turn " << turn;
        ++compared;
      }
      StartOpponentTurn(play.game());
      if (s.counts.current) carried.Take(s, play.seats().OpponentSide());
      else carried.Drop();
      // The seat to move next comes to know a card of this one's hand.
      ParkedSeat& next = play.seats().parked();
      if (!s.opponentHand.Empty() && next.known.count < 3) PushCard(next.known, s.opponentHand.cards[0]);
    }
  }
  EXPECT_GT(compared, 10 * kHandsPerCase) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, CarriedCountsInPlay, ::testing::ValuesIn(kCases), CaseName);

// Outside a computer turn the counts are never taken as current: the human's
// operations, the deal and the search's copies move cards without them.
TEST(KeptCountsScope, EndsWithTheTurnAndIsNotCopied) {
  Host host;
  Random random(3);
  Game g(host, random, PlayComputerTurn);
  GameState& s = g.state;
  s.options.dealNextHand = false;
  ResetHand(g);
  BuildStock(g);
  DealCards(g, kOpponent);
  {
    const KeptCounts outer(s);
    RefreshRankTally(s);
    EXPECT_TRUE(s.counts.current);
    {
      const KeptCounts inner(s);
    }
    EXPECT_TRUE(s.counts.current) << "a nested scope ends the outer one's counts";
    const GameState copy = s;
    EXPECT_FALSE(copy.counts.current);
    EXPECT_FALSE(copy.counts.kept);
  }
  EXPECT_FALSE(s.counts.current);
  EXPECT_FALSE(s.counts.kept);
  // Without the scope a card moved by hand is counted at the next read.
  PushCard(s.opponentHand, PopCard(s.stock));
  const int rank = s.opponentHand.Top().rank;
  const int before = s.handCount[kOpponent][rank];
  RefreshRankTally(s);
  EXPECT_EQ(s.handCount[kOpponent][rank], before + 1);
}

}  // namespace
}  // namespace meldora::testing
