#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/players/search/moves.h"
#include "core/rules/seat_watch.h"

namespace meldora {

// One decision of the human's seat, with the game as it lay when it was
// taken. The review reads from `view` only what the seat could see, as a
// hint does: the cards it cannot see are dealt anew.
struct SeatDecision {
  GameState view;
  SeatMove played;
  bool doneMelding = false;  // the discard, once melding is over
};

// Keeps the decisions of the human's seat in the hand being played, in the
// search player's terms: the draw or the take (with the cards laid to take
// it), each meld or lay-off (a first meld whole, cards added to one column in
// a row as one), done melding, and the discard. Set it as the game's watch;
// it keeps one hand, in memory only, and forgets it when the next one starts.
// The action that ended the hand is kept at the hand's end, so the record is
// whole when the scoring shows.
class HandRecord : public SeatWatch {
 public:
  void Acting(const GameState& before, SeatAction action, int index) override;
  void Acted(const GameState& after) override;
  void HandOver(const GameState& now) override;
  void TurnPlayed(const GameState& before, const std::vector<SeatCardStep>& steps) override;

  const std::vector<SeatDecision>& decisions() const { return decisions_; }
  void Clear();

 private:
  void Record(const GameState& before, const GameState& after, SeatAction action, int index);
  void AddLays(const GameState& before, const std::vector<LayStep>& lays);
  void ForgetUndone(const GameState& now);

  std::vector<SeatDecision> decisions_;
  std::optional<GameState> before_;
  SeatAction action_ = SeatAction::Draw;
  int index_ = -1;
  int handSerial_ = -1;
  int meldsAfter_ = 0;  // the seat's melds after its last recorded action
};

// A decision that cost the seat this much of its chance to win the game is a
// mistake, this much a blunder. On the scale the playouts value a hand's end
// with (GameValue), early in a game 5 points of chance are some 300 points of
// score, a meld's worth, and 15 points some 900, the usual spread of a whole
// hand between two Experts: a blunder throws away about a hand.
constexpr double kMistakeLoss = 0.05;
constexpr double kBlunderLoss = 0.15;

enum class Verdict { Ok, Mistake, Blunder };
Verdict VerdictOf(double chance, double bestChance);
const char* VerdictWord(Verdict verdict);

struct DecisionReview {
  SeatMove played;
  SeatMove best;
  std::string playedText;
  std::string bestText;
  double chance = 0;      // to win the game after the move played
  double bestChance = 0;  // after the move the search prefers
  Verdict verdict = Verdict::Ok;
};

// The budget of one decision: a hint's, in nodes (so that a seed gives the
// same review); the cancel flag is set by another thread.
struct ReviewSettings {
  int nodes = 2000;
  std::uint64_t seed = 0;
  const std::atomic<bool>* cancel = nullptr;
};

// Told after each decision is weighed: how many are done of how many.
using ReviewProgress = std::function<void(int done, int total, const DecisionReview& review)>;

// Weighs each decision: the search's best move at a hint's budget, then the
// move played and that best move played out on the same deals of the cards
// the seat could not see. Stops early, with the decisions weighed so far,
// when cancelled.
DecisionReview ReviewDecision(const SeatDecision& decision, const ReviewSettings& settings, int number);
std::vector<DecisionReview> ReviewHand(const std::vector<SeatDecision>& decisions, const ReviewSettings& settings,
                                       const ReviewProgress& progress = {});

}  // namespace meldora
