#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/card.h"
#include "core/rules/game_state.h"
#include "core/rules/host.h"
#include "core/rules/random.h"
#include "core/rules/texts.h"

namespace meldora {

struct Game;
class SeatWatch;
// Plays the computer's whole turn; the rules start it but the players decide it.
using ComputerTurn = void (*)(Game&);

// The one game state with the services the rules need: the host for every
// effect, the generator for every random draw and the computer player.
struct Game {
  Game(Host& h, Random& r, ComputerTurn turn) : host(h), random(r), playComputerTurn(turn) {}
  GameState state;
  Host& host;
  Random& random;
  ComputerTurn playComputerTurn;
  SeatWatch* watch = nullptr;  // told of the human seat's actions, for the hand review
};

inline void StartComputerTurn(Game& g) { g.playComputerTurn(g); }

// Thrown after "Internal Failure removing card from computer's hand": the game
// cannot go on. Hosts catch it where they called into the engine.
struct GameStopped {
  std::string text;
};

// ---- State helpers --------------------------------------------------------
inline CardPile& HandOf(GameState& s, Side side) { return side == kHuman ? s.humanHand : s.opponentHand; }
inline CardPile& MeldsOf(GameState& s, Side side) { return side == kHuman ? s.humanMelds : s.opponentMelds; }
inline MeldSummary& MeldInfoOf(GameState& s, Side side) {
  return side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;
}
// A multi-card action goes on only while the human still plays the same turn:
// laying a card can end the hand or pass the turn.
inline bool HumanTurnGoesOn(const GameState& s, int handSerial) {
  return s.handSerial == handSerial && !s.opponentsTurn && s.turnPhase != kPhaseHandOver;
}
std::string PhaseText(const GameState& s, Phase phase);
void SetPhase(Game& g, Phase phase);
void ShowStatusError(Game& g, int index);
void TakeTurnSnapshot(GameState& s);
void RestoreTurnSnapshot(GameState& s);
int MeldColumnOf(const GameState& s, const Card& card);
// MeldColumnOf for every card of a pile, with the division done as a
// multiplication: the computer's turn and the self-play referee go over the
// melds many times a turn. Exact for any x on a table (x - left margin below
// 2^32 / column step).
class ColumnOfX {
 public:
  explicit ColumnOfX(const TableGeometry& g)
      : left_(g.leftMargin), step_(g.columnStep), inverse_((std::uint64_t{1} << 32) / g.columnStep + 1) {}
  int operator()(int x) const {
    const int offset = x - left_;
    const int column =
        offset >= 0 ? static_cast<int>((static_cast<std::uint64_t>(offset) * inverse_) >> 32) : offset / step_;
    return std::clamp(column, 0, kColumns - 1);
  }
  int operator()(const Card& card) const { return (*this)(card.x); }

 private:
  int left_;
  int step_;
  std::uint64_t inverse_;
};
// Counts the meld columns and the hands (meldCount, handCount); nothing
// while the counts are kept current.
void Recount(GameState& s);
// Recount, with the discard pile (pileCount) and the tally, whatever the counts kept.
void CountPiles(GameState& s);
// Recount, with the discard pile and the tally; nothing while the counts are
// kept current, which the computer's every read finds them.
inline void RefreshRankTally(GameState& s) {
  if (!s.counts.current) CountPiles(s);
}
// Keeps the counts current while it lives: the computer reads them before
// nearly every card it lays, and counting the piles afresh each time was most
// of its turn. Its cards must move only through the opponent seat's
// operations and TakeFromDiscardPile, which keep the counts; it may nest.
class KeptCounts {
 public:
  explicit KeptCounts(GameState& s) : s_(s), outer_(s.counts.kept) { s.counts.kept = true; }
  ~KeptCounts() {
    s_.counts.kept = outer_;
    s_.counts.current = s_.counts.current && outer_;
  }
  KeptCounts(const KeptCounts&) = delete;
  KeptCounts& operator=(const KeptCounts&) = delete;

 private:
  GameState& s_;
  bool outer_;
};
// While the counts are current, they follow a card that joins (change +1) or
// leaves (-1) a side's hand, a side's melds (where it lies there) or the
// discard pile.
void CountHandCard(GameState& s, Side side, const Card& card, int change);
void CountMeldCard(GameState& s, Side side, const Card& card, int change);
void CountPileCard(GameState& s, const Card& card, int change);
int InitialMeldMinimum(int total);
// Some hand has been dealt onto the table: a table never dealt holds no card.
bool TableDealt(const GameState& s);
// The points of a side's melded cards, red threes left out; validOnly counts
// only columns of three cards or more.
int MeldPoints(GameState& s, Side side, bool validOnly);
int HumanMeldPoints(GameState& s, bool validOnly);
int CountRank(const CardPile& pile, int rank);
int CountBlackThrees(const CardPile& pile);
std::string OpponentShortName(const GameState& s);
std::string OpponentLongName(const GameState& s);

// ---- Deal -----------------------------------------------------------------
void NewGame(Game& g);
// A card the stock must hold at a given place from the top; deck -1 takes the
// first copy not placed yet.
struct StockPick {
  int code = 0;
  int deck = -1;
};
// The first card the picks name more often than the deck can give it, the
// picks naming a pack served first; 0 when every pick can be placed.
int CardNamedTooOften(const std::vector<StockPick>& picks);
// Deals a hand with the deal sound, or with withSound the start sound that
// greets the player once, at the first deal of a run; fixedTop, when given,
// names the stock's top cards from the top down (the rest stays in random
// order), for scripted positions.
void DealHand(Game& g, bool withSound, const std::vector<StockPick>& fixedTop = {});
// The slot characters of the stock as it lies, in deck order.
std::string StockSlots(const CardPile& stock);
// The stock order as sent to a network peer: one slot character per card in
// deck order (pack 0 then 1, suits, ranks 2..ace, the two jokers).
std::string BuildStock(Game& g);
void BuildStockFromSlots(GameState& s, const std::string& slots);
// The table sizes, column origins and piles of a fresh hand, before any card is dealt.
void ResetHand(Game& g);
// Deals 15 cards to each seat (first the one named) and turns up the pile.
void DealCards(Game& g, Side firstSeat);
// Hands the turn to the opponent seat: the computer plays it unless a peer does.
void StartOpponentTurn(Game& g);

// ---- Human turn -----------------------------------------------------------
bool PileFrozenFor(GameState& s, Side side);
bool IsForced(GameState& s, Side side);
// Whether the side may take the discard pile now; allowForced admits the
// forced take of the top card alone at an exhausted stock.
bool CanTakePile(GameState& s, bool allowForced, Side side = kHuman);
void DrawFromStock(Game& g);
void TakePile(Game& g);
void TakeRestOfPile(Game& g);
void TopCardCheck(Game& g);
void Discard(Game& g, int handIndex);
void DiscardRedThree(Game& g, int meldIndex);
// True when the human had to pass the discard.
bool PassIfStuck(Game& g);
void EndHandButton(Game& g);

// ---- Laying cards ---------------------------------------------------------
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
};
void MeldFromHand(Game& g, int handIndex, Modifiers mods);
void AddToMeld(Game& g, int meldIndex, Modifiers mods);
void MeldWildCards(Game& g, Modifiers mods);
void AddWild(Game& g, int column);

// ---- Meld validation ------------------------------------------------------
// The first rule a side's table breaks, its melds as they stand with handCards
// cards left in its hand and minimum its initial-meld minimum; empty when the
// table is sound. Every discard is judged by these rules.
std::string MeldRefusal(GameState& s, Side side, int handCards, int minimum);
// Emptying the hand without the canastas needed is not going out.
bool EmptiesHandWithoutCanastas(const GameState& s, Side side, int handCards);
// The human's melds as they stand, with the hand card at setAside (if any) left out.
bool MeldsValid(GameState& s, int setAside = -1);
bool CanDiscard(GameState& s, int setAside = -1);

// What taking the discard pile asks before the rest of the pile joins the hand.
struct TakeTerms {
  bool waits = false;  // the top card must first be matched from the hand
  int rank = 0;
  int meldCountBefore = 0;  // the top card's meld column before the take
  int naturalsBefore = 0;   // natural cards of that rank melded before the take
  bool naturalsRequired = false;
  int minimum = 0;  // the initial-meld minimum while the take waits
};
// The terms of taking the pile now, read before its top card leaves it;
// minimum is the side's initial-meld minimum.
TakeTerms TermsOfTake(GameState& s, Side side, int minimum);
// Whether the side's table meets the terms, its hand as it stands.
bool TakeTermsMet(GameState& s, Side side, const TakeTerms& terms);
bool CheckCanasta(Game& g, Side side, int column);

// ---- End of hand ----------------------------------------------------------
bool EndOfHandCheck(Game& g);
struct HandTotals {
  HandScore human;
  HandScore opponent;
};
HandTotals ComputeHandScores(const GameState& s);
HandTotals ScoreHand(Game& g);

// ---- Undo -----------------------------------------------------------------
// Takes a card back from a meld; a canasta of seven is broken and spread out again.
Card TakeBackFromMelds(Game& g, Side side, int index);
void SpreadColumn(GameState& s, CardPile& pile, int column, int rowY, int direction);
void UndoMeld(Game& g);
void UndoAll(Game& g);
void UndoTake(Game& g);

// ---- Layout ---------------------------------------------------------------
void SetColumnOrigins(GameState& s);
void MoveCardsToGeometry(GameState& s, const TableGeometry& from, const TableGeometry& to);

// ---- The opponent seat ----------------------------------------------------
// Pops the discard pile's top card, for the opponent's hand.
Card TakeFromDiscardPile(GameState& s);
void AddToComputerHand(Game& g, Card card, bool animate);
Card RemoveFromComputerHand(Game& g, int index);
void LayFromComputerHand(Game& g, int index);
// Lays the first joker (else deuce) of the opponent's hand onto meld column rank.
void AddWildToMeld(Game& g, int rank);
// Lays a card onto the opponent's meld column, as every move of that seat does.
void LayOnOpponentMelds(Game& g, Card card, int column);
void DiscardFromOpponent(Game& g, Card card);

// ---- Moves received from the peer -----------------------------------------
PeerToken TokenFromWord(const std::string& word);
const char* TokenWord(PeerToken token);
// How many payload fields the token's receiver reads; -1 for every field left
// (an unknown token).
int PeerFieldCount(PeerToken token);
// Whether the fields are as many as the receiver reads and within the ranges
// a conforming peer sends: card codes 1..53, columns 0..13, a deal of 108
// distinct slots, rule counts 1 or 2.
bool PeerFieldsInRange(PeerToken token, const std::vector<std::string>& fields);
// Applies one received command: its token word and its payload fields. A
// command whose fields are out of range or too few is dropped whole.
void ApplyPeerCommand(Game& g, const std::string& word, const std::vector<std::string>& fields);
std::string EncodeRules(const RuleSettings& rules);
bool PeerHasGoneOut(GameState& s);

// ---- Reporting moves to the peer ------------------------------------------
void Report(Game& g, PeerToken token, const std::string& payload = "");
std::string CardCodeChar(const Card& card, bool withDeck);

}  // namespace meldora
