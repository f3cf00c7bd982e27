#pragma once

#include <memory>
#include <optional>

#include "core/players/meld_building.h"
#include "core/players/tallies.h"
#include "core/rules/game.h"

namespace meldora {

// Whether the computer may take the discard pile now, by the rules alone.
bool MayTakePile(GameState& s);

// A copy of the game for trying one of the level's steps out of sight: the
// host shows nothing and the generator goes on with the numbers the game's
// would draw, without using them up.
class TrialGame {
 public:
  explicit TrialGame(const Game& g);

  GameState& state() { return game_.state; }
  Game& game() { return game_; }
  // Whether the step drew any random number.
  bool Drew() const { return random_.draws > 0; }

 private:
  class CountedRandom : public Random {
   public:
    explicit CountedRandom(const Random& from) : from_(from.Copy()) {}
    int Below(int n) override;
    double Real() override;
    std::unique_ptr<Random> Copy() const override { return from_->Copy(); }
    int draws = 0;

   private:
    std::unique_ptr<Random> from_;
  };

  Host quiet_;
  CountedRandom random_;
  Game game_;
  // The copy's piles move only by the level's step, which keeps the counts
  // for the step and for the test of the table it leaves.
  std::optional<KeptCounts> kept_;
};

// The card the computer discards: one of its hand, or (the Expert's red
// three) one of its melds.
struct DiscardChoice {
  int handIndex = -1;
  int meldIndex = -1;
};

// One level's decisions inside the phases of a computer turn. The turn itself
// (PlayTurn) is the same for every level.
class Strategy {
 public:
  Strategy(Game& g, const MeldPolicy& melds) : g_(g), s_(g.state), melds_(melds) {}
  virtual ~Strategy() = default;
  Strategy(const Strategy&) = delete;
  Strategy& operator=(const Strategy&) = delete;

  // The initial-meld minimum of the turn, then whatever the level decides anew each turn.
  void BeginTurn();
  // The pile decision: raises the minimum for a top card that does not count
  // towards it, then asks MayTakePile and the level; a take the level would
  // not complete as the human's rules ask is not made.
  bool DecidePile();
  // Lays the red threes of the hand, then the level's melds.
  void PlayMeldPhase();

  // Takes the top card into the hand and lays it the level's way; the driver
  // then takes the rest of the pile.
  virtual void TakePile() = 0;
  // At an exhausted stock: takes the forced top card into the hand and lays
  // it onto its meld, with the cards of its rank from the hand.
  virtual void TakeForcedTopCard() { LayRank(TakeTopCardIntoHand()); }
  // Whether a hand ended at an exhausted stock runs the whole end of the turn.
  virtual bool WholeEndOfTurnWhenEndingHand() const { return false; }
  virtual DiscardChoice ChooseDiscard() = 0;
  // A step of the same level, this turn's minimum in force, played on
  // another game: a trial's copy.
  using Step = void (Strategy::*)();
  virtual void PlayTwin(Game& copy, Step step) const = 0;

 protected:
  virtual void StartOfTurn() {}
  // Called only once MayTakePile allows the take.
  virtual bool PileDecision(int topRank) = 0;
  virtual void MeldPhase() = 0;

  Tallies Read() { return ReadTallies(s_); }
  // PlayTwin for a level: the twin lives on the stack, a trial being over
  // too soon to be worth an allocation.
  template <typename Level>
  void PlayAs(Game& copy, Step step) const {
    Level twin(copy);
    twin.minimum_ = minimum_;
    (twin.*step)();
  }
  // Whether the level's TakePile meets the terms the human's rules set for
  // taking the pile.
  bool TakeMeetsTerms() const;
  // How the level's meld phase, as the initial meld, goes on a copy: it
  // falls short when it leaves a table the human's rules refuse once the
  // level has discarded.
  enum class InitialMeldTrial { kFallsShort, kLaysNothing, kStands };
  InitialMeldTrial TryInitialMeld();
  void LayRank(int rank, int limit = 0) { meldora::LayRank(g_, melds_, rank, limit); }
  // Pops the top card of the discard pile into the hand; returns its rank.
  int TakeTopCardIntoHand();
  // How the Advanced and Beginner levels start taking the pile.
  void UnfreezeAndPause();
  DiscardChoice FirstOfRank(int rank) const { return {FirstInHand(s_, rank), -1}; }
  // While canastas are required and still lacking: take the pile for a
  // canasta it helps to make, or else (a big pile) at random.
  bool TakeForCanasta(const Tallies& trial, int topRank, int wildsReserved, bool meldOK);

  Game& g_;
  GameState& s_;
  const MeldPolicy& melds_;
  int minimum_ = 0;
};

// One whole computer turn: draw phase, meld phase, discard phase, end of turn.
void PlayTurn(Game& g, Strategy& strategy);
// The rest of a turn whose drawing is done (the search player's playouts
// hand a turn over to a level half-way): the meld phase unless the player
// has done melding, the discard, the end of the turn.
void FinishTurn(Game& g, Strategy& strategy, bool meld);
// The strategy of a computer level; none for a level that plays no turn itself.
std::unique_ptr<Strategy> MakeStrategy(Game& g, int level);
// The computer's whole turn at the level in force: what a game hands the rules
// to start the computer's turns with.
void PlayComputerTurn(Game& g);

}  // namespace meldora
