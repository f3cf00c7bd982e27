// A computer level in the human's seat: its turn is played on an exchanged
// copy of the table, watched card by card, and then made on the real seat.
#include "core/players/autoplay.h"

#include <array>
#include <optional>
#include <vector>

#include "core/rules/seat_watch.h"

namespace meldora {

namespace {

// The places of the level's copy that a turn moves cards between.
enum Place : int { kStock, kPile, kHand, kMelds, kPlaces };

struct CardMove {
  Place from;
  Place to;
  Card card;
  int column = -1;    // for a card laid on the melds
  int pileLeft = 0;   // cards on the discard pile after the move
  bool pileWasFrozen = false;
};

// The host of the level's copy: every card flight shows a card that changed place.
class MoveRecorder : public Host {
 public:
  void Watch(const GameState& s) {
    s_ = &s;
    last_ = Census();
    frozen_ = s.pileFrozen;
  }
  void AnimateCard(const Card&, int, int, int, int, bool) override { Note(); }
  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override {
    if (text == kMsgComputerPasses) passed = true;
    return Host::MessageBox(kind, text, buttons);
  }

  // Records the moves made since the last look.
  void Note() {
    const std::array<CardKinds, kPlaces> now = Census();
    for (int kind = kFirstCardKind; kind < static_cast<int>(now[0].size()); ++kind)
      for (int from = 0; from < kPlaces; ++from)
        while (now[from][kind] < last_[from][kind]) {
          const int to = Gainer(now, kind);
          if (to < 0) break;
          --last_[from][kind];
          ++last_[to][kind];
          moves.push_back({static_cast<Place>(from), static_cast<Place>(to), CardOfKind(kind), LaidColumn(to, kind),
                           s_->discardPile.count, frozen_});
        }
    last_ = now;
    frozen_ = s_->pileFrozen;
  }

  std::vector<CardMove> moves;
  bool passed = false;

 private:
  std::array<CardKinds, kPlaces> Census() const {
    return {KindsOf({&s_->stock}), KindsOf({&s_->discardPile}), KindsOf({&s_->opponentHand}),
            KindsOf({&s_->opponentMelds})};
  }
  int Gainer(const std::array<CardKinds, kPlaces>& now, int kind) const {
    for (int p = 0; p < kPlaces; ++p)
      if (now[p][kind] > last_[p][kind]) return p;
    return -1;
  }
  int LaidColumn(int place, int kind) const {
    if (place != kMelds) return -1;
    for (int i = s_->opponentMelds.count - 1; i >= 0; --i)
      if (KindOf(s_->opponentMelds.cards[i]) == kind) return MeldColumnOf(*s_, s_->opponentMelds.cards[i]);
    return -1;
  }

  const GameState* s_ = nullptr;
  std::array<CardKinds, kPlaces> last_{};
  bool frozen_ = false;
};

struct Command {
  PeerToken token;
  std::string payload;
};

// The turn as the peer must see it, with what the table keeps of it.
struct TurnReport {
  std::vector<Command> commands;
  std::vector<Card> takenIntoHand;  // the rest of a taken pile
  std::vector<Card> shown;          // cards laid or discarded from the hand
  bool drew = false;
  bool topCardOnly = false;  // the pile's top card taken, its rest left (a forced take)
  bool discarded = false;
  int discardedRank = -1;
  bool passes = false;
};

// The level takes the pile's top card into its hand and lays it from there;
// the peer lays it at once, so that lay is not sent again. Red threes reach
// the peer's table as they are drawn or taken.
TurnReport Translate(const std::vector<CardMove>& moves) {
  TurnReport turn;
  bool tookTop = false;
  bool restSent = false;
  int topCode = -1;
  const auto send = [&turn](PeerToken token, std::string payload = {}) {
    turn.commands.push_back({token, std::move(payload)});
  };
  for (const CardMove& m : moves) {
    const Card& c = m.card;
    if (m.from == kStock) {
      send(PeerToken::DrawNew);
      turn.drew = true;
    } else if (m.from == kPile && (m.to == kHand || m.to == kMelds)) {
      if (!tookTop) {
        tookTop = true;
        if (m.to == kHand) topCode = c.code;
        send(PeerToken::DrawPileTop);
        // A pile of one card: the take is complete, and unfreezes the pile.
        if (m.pileLeft == 0) send(PeerToken::DrawPileRest);
        restSent = m.pileLeft == 0;
        continue;
      }
      if (!restSent) send(PeerToken::DrawPileRest);
      restSent = true;
      if (m.to == kHand && !c.IsRedThree()) turn.takenIntoHand.push_back(c);
    } else if (m.from == kHand && m.to == kMelds) {
      turn.shown.push_back(c);
      if (c.code == topCode) topCode = -1;
      else if (c.IsRedThree()) continue;
      else if (!c.IsWild() && m.column == c.rank) send(PeerToken::Meld, std::to_string(c.code));
      else send(PeerToken::MeldWildCard, std::to_string(c.code) + '\xFE' + std::to_string(m.column));
    } else if (m.to == kPile) {
      send(m.from == kHand ? PeerToken::Discard : PeerToken::DiscardRedThree, std::to_string(c.code));
      turn.discarded = true;
      turn.discardedRank = c.rank;
      if (m.from == kHand) turn.shown.push_back(c);
    }
  }
  return turn;
}

// The level emptied its hand without the melds a peer accepts for going out
// (a player could not have: the discard or the last meld would have been
// refused). The last card goes back into the hand — a discard is taken back,
// a meld undone as "Undo Meld" does — and the turn is passed.
void KeepLastCard(Game& copy, const CardMove& last, TurnReport& turn) {
  GameState& t = copy.state;
  if (last.from != kHand) return;
  if (last.to == kPile) {
    AddToComputerHand(copy, PopCard(t.discardPile), false);
    t.pileFrozen = last.pileWasFrozen;
    turn.commands.pop_back();
    turn.discarded = false;
  } else if (last.to == kMelds) {
    int index = t.opponentMelds.count - 1;
    while (index >= 0 && !(t.opponentMelds.cards[index].code == last.card.code &&
                           MeldColumnOf(t, t.opponentMelds.cards[index]) == last.column))
      --index;
    if (index < 0) return;
    const Card card = TakeBackFromMelds(copy, kOpponent, index);
    if (!card.IsRedThree()) t.opponentMeldPoints -= card.points;
    AddToComputerHand(copy, card, false);
    turn.commands.push_back({PeerToken::Un, CardCodeChar(card, false) + static_cast<char>(32 + last.column)});
  } else {
    return;
  }
  turn.passes = true;
}

// The turn for the seat's watch, card by card as the seat would move them.
std::vector<SeatCardStep> WatchedSteps(const std::vector<CardMove>& moves, bool handOver) {
  std::vector<SeatCardStep> steps;
  for (const CardMove& m : moves) {
    if (m.to == kPile) steps.push_back({m.from == kHand ? SeatAction::Discard : SeatAction::DiscardRedThree, m.card});
    else if (m.from == kStock) steps.push_back({SeatAction::Draw, m.card});
    else if (m.from == kPile) steps.push_back({SeatAction::TakePile, m.card});
    else if (m.from == kHand && m.to == kMelds) steps.push_back({SeatAction::Meld, m.card, m.column});
  }
  if (handOver) steps.push_back({SeatAction::EndHand, {}});
  return steps;
}

int MeldedPoints(const CardPile& melds) {
  int points = 0;
  for (const Card& c : melds)
    if (!c.IsRedThree()) points += c.points;
  return points;
}

// Puts the human's hand into its rank columns and its melds into their rows,
// canastas squared, after the level laid them out from the other side.
void LayOutHumanSeat(GameState& s) {
  const TableGeometry& geo = s.geometry;
  const CardPile hand = s.humanHand;
  s.humanHand.count = 0;
  for (int c = 0; c < kColumns; ++c) {
    s.humanHand.columns[c] = {geo.ColumnX(c), geo.humanHandY};
    s.humanMelds.columns[c].x = geo.ColumnX(c);
  }
  for (Card card : hand) {
    card.faceUp = 1;
    PlaceInColumn(s.humanHand, true, false, card);
    PushCard(s.humanHand, card);
  }
  for (int c = 0; c < kColumns; ++c) {
    if (s.humanMeldInfo.canastaKind[c] == kNoCanasta) {
      SpreadColumn(s, s.humanMelds, c, geo.humanMeldY, +1);
      continue;
    }
    const int squaredY = geo.humanMeldY + kCardStep;
    for (Card& card : s.humanMelds)
      if (MeldColumnOf(s, card) == c) card.y = squaredY;
    s.humanMelds.columns[c].y = squaredY;
  }
}

// The real table takes the human's seat, the stock and the pile from the copy.
void TakeOverTable(GameState& s, const GameState& copy) {
  s.stock = copy.stock;
  s.discardPile = copy.discardPile;
  s.pileFrozen = copy.pileFrozen;
  s.stockExhausted = copy.stockExhausted;
  s.humanHand = copy.humanHand;
  s.humanMelds = copy.humanMelds;
  s.humanMeldInfo = copy.humanMeldInfo;
  LayOutHumanSeat(s);
}

void EndHumanTurn(GameState& s, const TurnReport& turn) {
  s.gameInProgress = true;
  for (const Card& c : turn.takenIntoHand) PushCard(s.knownHumanCards, c);
  for (const Card& c : turn.shown) RemoveCardByCode(s.knownHumanCards, c);
  if (turn.discarded) ++s.humanDiscards[turn.discardedRank];
  s.mayDraw = true;
  s.hasDrawn = false;
  s.cardsDrawn = 0;
  s.mustMeldTopCard = false;
  s.topCardPending = false;
  s.blackThreesAllowed = false;
  ClearUndo(s.undo);
}

}  // namespace

bool SeatAutoplay::HumanToStartTurn(const GameState& s) {
  return !s.opponentsTurn && s.turnPhase == kPhaseDraw && s.mayDraw && !s.hasDrawn;
}

void SeatAutoplay::PlayTurn(Game& g, int level) {
  GameState& s = g.state;
  if (s.handSerial != handSerial_) {
    // A new hand: the level forgets what it planned and saw in the last one.
    parked_ = ParkedSeat{};
    handSerial_ = s.handSerial;
  }
  parked_.meldPoints = MeldedPoints(s.humanMelds);
  // The level knows the cards the player saw the opponent take with the pile.
  parked_.known = s.knownOpponentCards;

  std::optional<GameState> watchedFrom;
  if (g.watch) watchedFrom = s;
  MoveRecorder recorder;
  Game copy(recorder, g.random, g.playComputerTurn);
  copy.state = s;
  GameState& t = copy.state;
  ExchangeSeats(t, parked_);
  t.options.level = level;
  t.options.delayMs = 0;
  t.options.showTurns = false;
  t.options.dealNextHand = false;
  t.networkGameActive = false;
  recorder.Watch(t);
  StartComputerTurn(copy);
  recorder.Note();
  TurnReport turn = Translate(recorder.moves);
  turn.passes = recorder.passed && !turn.discarded;
  // The peer decides whether this side went out by its own test of the melds.
  t.opponentTakingPile = turn.topCardOnly && !turn.discarded;
  const bool peerSeesGoingOut = PeerHasGoneOut(t);
  if (t.opponentHand.Empty() && !peerSeesGoingOut && !recorder.moves.empty())
    KeepLastCard(copy, recorder.moves.back(), turn);
  if (turn.passes) turn.commands.push_back({PeerToken::PassDiscard, {}});
  const bool handOver = !turn.discarded && !turn.drew && t.handEndedByButton;
  if (handOver) turn.commands.push_back({PeerToken::HandOver, {}});
  ExchangeSeats(t, parked_);
  if (g.watch) g.watch->TurnPlayed(*watchedFrom, WatchedSteps(recorder.moves, handOver));

  TakeOverTable(s, t);
  EndHumanTurn(s, turn);
  g.host.SetRulesHint(std::string(kRulesHintLocked));
  g.host.EnableUndo(false);
  for (const Command& command : turn.commands) Report(g, command.token, command.payload);
  g.host.RepaintTable();

  s.opponentsTurn = true;
  if (handOver) s.handEndedByButton = true;
  if (!(handOver || peerSeesGoingOut) || !EndOfHandCheck(g)) StartOpponentTurn(g);
}

}  // namespace meldora
