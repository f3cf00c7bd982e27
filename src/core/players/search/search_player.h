#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/players/human_place_player.h"
#include "core/players/search/moves.h"
#include "core/players/search/playout.h"

namespace meldora {

// How long the search player thinks about each decision: a number of nodes
// (playouts of one move on one deal; the same seed then gives the same
// decisions), or else a time on one core.
struct SearchBudget {
  int nodes = 0;
  int milliseconds = 200;
};

struct SearchSettings {
  SearchBudget budget;
  PlayoutLevels levels;
  // Set by another thread to stop a search early (a hint gone stale).
  const std::atomic<bool>* cancel = nullptr;
};

// What the last decision did.
struct SearchReport {
  int candidates = 0;
  int playouts = 0;
};

// A player for the human's seat that looks ahead: at each decision of a turn
// (draw or take the pile, each meld, the discard) it deals the cards it
// cannot see anew many times, plays every candidate move out to the end of
// the hand on the same deals, with computer levels playing both seats from
// there, and keeps the move with the best chance to win the game: the move
// its own playout level would make, unless another clearly beats it (few
// playouts cannot tell moves apart finely). It reads only what the human's
// seat sees (Determinizer), and plays through the human's own moves.
class SearchPlayer : public HumanPlacePlayer {
 public:
  SearchPlayer(const SearchSettings& settings, std::uint64_t seed);

  void NewGame(std::uint64_t seed) override;
  // Decides and plays until the turn is over.
  void PlayTurn(Game& g) override;

  // The best move at the stage the human's seat is in; none when it is not
  // the human's turn or nothing can be done.
  std::optional<SeatMove> Decide(const GameState& view, bool doneMelding);
  // The next click worth making, in one search: in the meld stage the
  // discards are weighed beside the melds in place of "done melding".
  std::optional<SeatMove> Suggest(const GameState& view);

  const SearchReport& LastReport() const { return report_; }
  SearchSettings& settings() { return settings_; }

 private:
  template <typename Candidates>
  std::optional<SeatMove> Choose(const GameState& view, Candidates candidates);
  SeatMove Weigh(const GameState& firstDeal, class Determinizer& deals, const std::vector<SeatMove>& moves);

  SearchSettings settings_;
  Random random_;
  Playout playout_;
  SearchReport report_;
};

}  // namespace meldora
