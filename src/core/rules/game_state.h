#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/rules/card.h"
#include "core/rules/geometry.h"
#include "core/rules/rules.h"
#include "core/rules/texts.h"

namespace meldora {

enum Side : int { kHuman = 0, kOpponent = 1 };

// Who went out in the hand just scored.
enum class WentOut : std::int32_t { Human = 0, Opponent = 1, Nobody = 2 };

// This program's part in a network match: the inviter deals the hands.
enum class NetworkRole : std::uint8_t { Invited = 0, Inviter = 1, None = 2 };

// Computer levels; 3 is a network match, and the scripted opponent of the
// headless driver is a level that plays no turn of its own.
// The search player plays from the human's place and is never the opponent's level.
enum Level : int { kBeginner = 0, kAdvanced = 1, kExpert = 2, kNetworkLevel = 3, kScriptedLevel = 4, kSearchLevel = 5 };

// A number of cards of one rank or in one column. A byte: the computer copies
// all its counts hundreds of times a turn, and no rank or column holds 108 cards.
using CardCount = std::int8_t;
using RankCounts = std::array<CardCount, kColumns>;

// Card counts by rank that the computer player reads.
struct RankTally {
  RankCounts tabled{};       // the opponent's melded cards of own rank
  RankCounts humanTabled{};  // the human's melded cards of own rank
  RankCounts known{};        // cards the human took with the pile and still holds
  int blackThrees = 0;       // in the opponent's hand
  int pileBlackThrees = 0;
};

// Whether the counts of the piles (meldCount, handCount, pileCount, tally) are
// kept current as the cards move, instead of counted afresh at every read:
// only during a computer turn (KeptCounts), whose moves go through the
// operations that keep them. A copy of the state counts afresh, since its
// piles may then be moved by operations that do not keep the counts.
class CountKeeping {
 public:
  CountKeeping() = default;
  CountKeeping(const CountKeeping&) {}
  CountKeeping& operator=(const CountKeeping&) {
    kept = false;
    current = false;
    return *this;
  }
  ~CountKeeping() = default;

  bool kept = false;     // a computer turn keeps the counts
  bool current = false;  // the counts match the piles
};

// What the Expert (and partly the Advanced) player remembers between turns.
struct ComputerMemory {
  bool AggressiveTurn = false;
  bool EndgameHold = false;
  bool CanastaChance = false;
  int PlannedDiscardRank = 0;
  int WildsForInitialMeld = 0;
  int InitialMeldPlan = 0;
  bool HoldBack = false;
};

// Settings the engine reads besides the rules.
struct PlayOptions {
  int discardClicks = 1;   // right clicks needed to discard
  bool showTurns = true;   // the whose-turn window at a deal
  int delayMs = 300;       // pause after each computer action
  int level = kBeginner;
  int localLevel = kBeginner;
  int aggression = 50;     // the Expert's aggressiveness, 0..100
  // Off when a driver deals every hand itself (self-play between two computers).
  bool dealNextHand = true;
};

struct GameState {
  // Piles.
  CardPile stock;
  CardPile discardPile;
  CardPile opponentHand;
  CardPile humanHand;
  CardPile opponentMelds;
  CardPile humanMelds;
  CardPile knownHumanCards;
  // The same for the other seat, as the human saw it: cards the opponent took
  // with the pile and still holds (the search player's hints read it).
  CardPile knownOpponentCards;
  CardPile discardSnapshot;
  CardPile humanHandSnapshot;
  CardPile humanMeldsSnapshot;

  // Summaries and counters.
  MeldSummary humanMeldInfo;
  MeldSummary opponentMeldInfo;
  MeldSummary humanMeldInfoSnapshot;
  std::int32_t humanTotal = 0;
  std::int32_t opponentTotal = 0;
  std::int32_t opponentMeldPoints = 0;
  std::int32_t humanPointsBeforeTurn = 0;
  std::int32_t opponentPointsBeforeTurn = 0;
  std::int32_t humanMinimumMeld = 15;
  WentOut wentOut = WentOut::Nobody;
  RankCounts meldCount[2]{};
  RankCounts handCount[2]{};
  RankCounts pileCount{};
  CountKeeping counts;
  std::int32_t humanDiscards[kColumns]{};
  Card takenTopCard;
  std::uint8_t takenTopRank = 0;
  std::int32_t meldCountBeforeTake = 0;
  std::int32_t naturalsBeforeTake = 0;
  bool naturalsRequired = false;

  // Turn flags.
  bool opponentsTurn = false;
  bool humanStartsNext = true;
  bool gameInProgress = false;
  bool pileFrozen = false;
  bool mayDraw = true;
  bool hasDrawn = false;
  std::int32_t cardsDrawn = 0;
  bool mustMeldTopCard = false;
  bool topCardPending = false;
  bool blackThreesAllowed = false;
  bool stockExhausted = false;
  bool handEndedByButton = false;
  Phase turnPhase = kPhaseDraw;
  Phase opponentPhase = kPhaseOpponent;
  std::int32_t statusError = 0;
  std::string discardRefusal;

  RuleSettings rules;
  PlayOptions options;
  RankTally tally;
  UndoStack undo;
  ComputerMemory memory;

  // Table layout the card positions follow.
  TableGeometry geometry;
  std::int32_t opponentHandStep = 10;  // 12 while the opponent's hand is shown open
  bool showOpponentCards = false;
  bool pileSpread = false;
  bool opponentHandHidden = false;
  bool networkHand = false;

  // Network match.
  bool networkGameActive = false;
  NetworkRole networkRole = NetworkRole::None;
  std::string ownName;
  std::string opponentName;
  bool opponentTakingPile = false;
  // The peer took the pile this turn and has not drawn or discarded since: the
  // copies of its seat in the human's snapshot slots may be given back.
  bool opponentTakeUndoable = false;

  // Counts the hands dealt, so a long action can tell that its hand ended under it.
  std::int32_t handSerial = 0;

  // Input bookkeeping.
  Card lastDiscardClick;
  int discardClickCount = 0;
  bool undoRunning = false;
  bool autoWildJustAdded = false;
};

}  // namespace meldora
