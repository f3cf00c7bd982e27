#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/players/human_place_player.h"
#include "core/players/seats.h"
#include "core/rules/game.h"

namespace meldora {

// A seat played as a plain human would: it draws from the stock and discards
// a card at random, never melds, and ends the hand at an exhausted stock.
inline constexpr int kPlainHuman = -1;

// "beginner", "advanced", "expert", "plain"; empty for any other level.
std::string LevelName(int level);

// Two computer levels, one per seat, under one set of rules; one seat may be
// played from the human's place instead: the plain human, or a player given
// here (the search player).
struct SelfPlaySetup {
  std::array<int, 2> levels{kExpert, kExpert};
  RuleSettings rules;
  int aggression = 50;
  // A seat played from the human's place instead of by its level (at most
  // one: the human's place keeps flags for one seat only).
  std::array<HumanPlacePlayer*, 2> humanPlace{};
};

// What the self-play host saw of the engine: the end-of-hand and game-over
// windows, and the "Meld error" boxes.
class SelfPlayHost : public Host {
 public:
  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override;
  void ShowScoring(const HandResultView& view) override { scoring = view; }
  bool ShowGameOver(const GameOverView& view) override {
    gameOver = view;
    return true;
  }

  void OpponentTakesRestOfPile() override {
    if (restOfPileTaken) restOfPileTaken();
  }

  std::optional<HandResultView> scoring;
  std::optional<GameOverView> gameOver;
  int meldErrors = 0;
  std::function<void()> restOfPileTaken;
};

// What the checks of a side's table found, with all they read: most turns
// lay no card, and leave the table of the side to move as it was judged
// at the end of its last turn.
struct JudgedTable {
  CardPile melds;
  MeldSummary info;
  RuleSettings rules;
  int leftMargin = 0;
  int columnStep = 0;
  bool handEmpty = false;
  int minimum = 0;
  std::string refusal;              // the rule a discard from it breaks
  std::vector<std::string> layout;  // where cards lie, and the canastas
};

// Holds every turn of a computer level to the rules the human is held to:
// what it may take and how many cards a draw takes, the terms of a pile take
// before the rest of the pile joins the hand, the table it leaves (the checks
// of every discard, the canastas to go out, where each card may lie, the
// canasta count, no red three kept in hand), and that it discards one card
// unless it passes or the hand is over. The side to move sits in the
// opponent's seat.
class TurnReferee {
 public:
  void StartTurn(GameState& s);
  void RestOfPileTaken(GameState& s);
  void EndTurn(GameState& s);
  // The rules broken since the last call, one line each.
  std::vector<std::string> TakeBreaks() { return std::exchange(breaks_, {}); }

 private:
  void CheckTable(GameState& s, int minimum);
  const JudgedTable& JudgeTable(GameState& s, int minimum);
  void CheckDrawAndDiscard(GameState& s);

  std::vector<std::string> breaks_;
  // The tables of the last two turns, one for each side of a table; the
  // side to move judged the other one last.
  std::array<std::optional<JudgedTable>, 2> judged_;
  int lastJudged_ = 0;
  int minimum_ = 0;
  TakeTerms terms_;
  bool mayTakeWholePile_ = false;
  bool forced_ = false;
  bool restTaken_ = false;
  int stockCount_ = 0;
  int pileCount_ = 0;
  int cardsADrawTakes_ = 0;
};

// Two computer levels playing each other on one game state. The levels play
// the opponent's seat only, so before a turn of the side sitting in the
// human's place the two seats are exchanged ("mirrored"): hands, melds,
// canastas, totals, points before the turn, and each side's own computer
// state (melded points, memory, the cards it knows the other side took).
// A seat played from the human's place stays there, and moves through the
// human's own operations. The driver deals every hand itself, so no turn
// starts inside a deal.
class SelfPlayTable {
 public:
  SelfPlayTable(const SelfPlaySetup& setup, std::uint64_t seed);
  SelfPlayTable(const SelfPlayTable&) = delete;
  SelfPlayTable& operator=(const SelfPlayTable&) = delete;

  // Deals the next hand; the side that draws first alternates from hand to hand.
  void DealHand();
  // The side to move plays one whole turn.
  void PlayTurn();
  bool HandOver() const { return handOver_; }
  bool GameOver() const { return gameTotals_.has_value(); }
  // Seat totals at the end of the game.
  std::array<int, 2> FinalTotals() const { return *gameTotals_; }
  int TurnsThisHand() const { return turns_; }
  int SeatToMove() const { return mover_; }
  // Every physical card lies in exactly one place.
  bool EveryCardOnce() const;
  // The running totals are the sums of the hand totals scored so far.
  bool TotalsAddUp() const { return totalsAddUp_; }
  int MeldErrors() const { return host_.meldErrors; }
  // The rules the computer levels broke since the last call.
  std::vector<std::string> TakeRuleBreaks() { return referee_.TakeBreaks(); }
  // Puts that seat in the opponent's place (the place the levels play).
  void SeatAsOpponent(int seat);
  const CardPile& HandOf(int seat) const;
  // The cards a seat knows the other seat took with the pile and still holds.
  const CardPile& KnownBy(int seat) const;
  Game& game() { return game_; }

 private:
  void ForgetParkedHand();
  void RecordHandEnd();
  void PlayComputerSeatTurn();
  void PlayFromHumanPlace(HumanPlacePlayer& player);

  SelfPlaySetup setup_;
  SelfPlayHost host_;
  Random random_;
  Game game_;
  SeatExchange seats_;
  CarriedCounts carried_;
  TurnReferee referee_;
  std::unique_ptr<HumanPlacePlayer> plainHuman_;
  HumanPlacePlayer* humanPlacePlayer_ = nullptr;
  int humanPlaceSeat_ = -1;  // the seat of that player, which always sits in the human's place
  int mover_ = 0;
  int firstMover_ = 0;
  int turns_ = 0;
  bool handOver_ = true;
  bool totalsAddUp_ = true;
  std::array<int, 2> handSums_{};
  std::optional<std::array<int, 2>> gameTotals_;
};

inline constexpr int kMaxTurnsPerHand = 1000;

// One game to its end (a side above 4999), or until the first fault.
struct SelfPlayGame {
  std::uint64_t seed = 0;
  bool finished = false;
  std::array<int, 2> totals{};  // by seat, when finished
  int hands = 0;
  int meldErrors = 0;
  std::vector<std::string> violations;
};
SelfPlayGame PlaySelfPlayGame(const SelfPlaySetup& setup, std::uint64_t seed);

struct SelfPlaySummary {
  int games = 0;
  int finishedGames = 0;
  int hands = 0;
  std::array<int, 2> wins{};
  int draws = 0;
  std::array<long long, 2> totalSums{};
  int violations = 0;
  std::vector<std::string> violationNotes;
  int meldErrors = 0;
  std::optional<std::uint64_t> firstMeldErrorSeed;

  void Add(const SelfPlayGame& game);
  double AverageTotal(int seat) const;
};

// Plays games seeded seed, seed + 1, ... so that game i can be replayed alone
// with seed + i; progress (when given) hears after every game.
SelfPlaySummary PlaySelfPlay(const SelfPlaySetup& setup, int games, std::uint64_t seed,
                             const std::function<void(const SelfPlaySummary&)>& progress = {});

}  // namespace meldora
