#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/rules/game.h"

namespace meldora {

// The computer levels play the opponent's seat only. A level that plays the
// human's seat does so on a table whose two seats have been exchanged; what
// that level keeps of its own between turns waits here meanwhile.
struct ParkedSeat {
  std::int32_t meldPoints = 0;
  ComputerMemory memory;
  CardPile known;  // the cards it saw the other seat take with the pile
};

// Exchanges the seats: hands, melds, canastas, totals, points before the turn,
// and the computer's own state with the parked one.
void ExchangeSeats(GameState& s, ParkedSeat& parked);

// Two sides taking turns in the opponent's place, the place the levels play:
// the side to move is seated there, the other side's own state parked. Side 0
// sits in the opponent's place to begin with.
class SeatExchange {
 public:
  void SeatAsOpponent(GameState& s, int side) {
    if (side == opponentSide_) return;
    ExchangeSeats(s, parked_);
    opponentSide_ = side;
  }
  int OpponentSide() const { return opponentSide_; }
  ParkedSeat& parked() { return parked_; }
  const ParkedSeat& parked() const { return parked_; }

 private:
  ParkedSeat parked_;
  int opponentSide_ = 0;
};

// The counts a computer turn kept, held by seat for the next computer turn of
// the same hand, which would otherwise count every pile again. Nothing may
// move a card in between but through the counting operations.
class CarriedCounts {
 public:
  // Takes the state's counts, which must be current, seat opponentSide in
  // the opponent's place.
  void Take(const GameState& s, int opponentSide);
  // Puts them back with the seats as they are now, and the counts of the
  // cards known and the black threes in hand, which change with the seat;
  // the state must be keeping its counts (KeptCounts).
  void PutBack(GameState& s, int opponentSide) const;
  void Drop() { held_ = false; }

 private:
  std::array<RankCounts, 2> meld_{};  // by seat, as meldCount
  std::array<RankCounts, 2> hand_{};
  std::array<RankCounts, 2> tabled_{};
  RankCounts pile_{};
  int pileBlackThrees_ = 0;
  bool held_ = false;
};

// Cards counted by kind: one slot per code and pack (a pack's two jokers share one).
using CardKinds = std::array<std::uint8_t, 2 * (kJoker + 1)>;
inline constexpr int kFirstCardKind = 2;  // code 1, pack 0
inline int KindOf(const Card& c) { return 2 * c.code + c.deck; }
inline Card CardOfKind(int kind) { return NewCard(kind / 2, kind % 2); }
CardKinds KindsOf(std::initializer_list<const CardPile*> piles);
void AddKinds(const CardPile& pile, CardKinds& kinds);

}  // namespace meldora
