// The computer's turn, the same for every level: the phases in their order,
// with the level deciding inside each.
#include "core/players/strategy.h"

namespace meldora {

namespace {

void TakeRestOfPileIntoHand(Game& g) {
  GameState& s = g.state;
  while (!s.discardPile.Empty()) {
    const Card card = TakeFromDiscardPile(s);
    // The human saw the pile: these cards are known to be in the computer's hand.
    if (!card.IsRedThree()) PushCard(s.knownOpponentCards, card);
    AddToComputerHand(g, card, true);
  }
  s.pileFrozen = false;
}

void DrawFromStockIntoHand(Game& g) {
  GameState& s = g.state;
  for (int draws = s.rules.cardsPerDraw; draws > 0 && !s.stock.Empty();) {
    const Card card = PopCard(s.stock);
    if (s.stock.Empty()) s.stockExhausted = true;
    AddToComputerHand(g, card, true);
    // A red three is replaced by a further draw; it stays in hand until the meld phase.
    if (!(card.IsRedThree() && s.rules.redThreeDrawsExtra)) --draws;
  }
}

// False when the hand ended at the exhausted stock instead of drawing.
bool DrawPhase(Game& g, Strategy& strategy) {
  GameState& s = g.state;
  if (strategy.DecidePile()) {
    strategy.TakePile();
    g.host.OpponentTakesRestOfPile();
    TakeRestOfPileIntoHand(g);
    return true;
  }
  if (!s.stockExhausted) {
    DrawFromStockIntoHand(g);
    return true;
  }
  if (IsForced(s, kOpponent)) {
    // The rest of the pile stays where it is.
    strategy.TakeForcedTopCard();
    return true;
  }
  s.handEndedByButton = true;
  return false;
}

void DiscardPhase(Game& g, Strategy& strategy) {
  GameState& s = g.state;
  if (s.opponentHand.count < 2 && s.opponentMeldInfo.canastaCount < s.rules.canastasToGoOut) {
    g.host.MessageBox(MessageKind::Information, std::string(kMsgComputerPasses), Buttons::Ok);
    return;
  }
  // An empty hand has gone out by melding.
  if (s.opponentHand.Empty()) return;
  const DiscardChoice choice = strategy.ChooseDiscard();
  const Card card = choice.meldIndex >= 0 ? TakeBackFromMelds(g, kOpponent, choice.meldIndex)
                                          : RemoveFromComputerHand(g, choice.handIndex);
  DiscardFromOpponent(g, card);
}

void RepaintHandArea(Game& g) {
  const TableGeometry& geo = g.state.geometry;
  g.host.RepaintRect(0, 0, kOpponentHandY + geo.cardHeight, geo.windowWidth);
}

void EndOfTurn(Game& g) {
  GameState& s = g.state;
  RepaintHandArea(g);
  g.host.SetBusy(false);
  // A hand that ended here may already have been followed by a new deal.
  if (EndOfHandCheck(g)) return;
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
  s.opponentsTurn = false;
  SetPhase(g, kPhaseDraw);
  s.opponentPhase = kPhaseOpponent;
}

void EndHandAtExhaustedStock(Game& g, const Strategy& strategy) {
  if (strategy.WholeEndOfTurnWhenEndingHand()) {
    EndOfTurn(g);
    return;
  }
  g.host.SetBusy(false);
  EndOfHandCheck(g);
}

// The table as the discard phase will leave it: one card fewer unless the
// computer passes, judged by the rules of the human's discard.
bool TableStandsAfterDiscard(GameState& s, int minimum) {
  const int hand = s.opponentHand.count;
  const bool discards = hand >= 2 || (hand == 1 && !EmptiesHandWithoutCanastas(s, kOpponent, 0));
  const int left = discards ? hand - 1 : hand;
  return MeldRefusal(s, kOpponent, left, minimum).empty() && !EmptiesHandWithoutCanastas(s, kOpponent, left);
}

}  // namespace

bool MayTakePile(GameState& s) {
  if (s.discardPile.Empty()) return false;
  const Tallies t = ReadTallies(s);
  const RuleSettings& rules = s.rules;
  const int top = s.discardPile.Top().rank;
  const auto ontoCanasta = [&] { return t.meld[top] >= 7 ? rules.addTopCardToCanasta : true; };

  bool allowed;
  if (t.hand[top] >= 2)
    allowed = ontoCanasta();
  else if (t.frozen)
    allowed = false;
  else if (t.meld[top] >= 3)
    allowed = !rules.naturalPairForExisting && ontoCanasta();
  else if (rules.naturalPairRequired)
    allowed = false;
  else
    allowed = t.hand[top] == 1 && t.Wilds() > 0;
  const bool forced = s.stockExhausted && IsForced(s, kOpponent);

  const bool oneOnOne = t.pileCount == 1 && t.handCount == 1;
  const bool enoughForNewMeld = t.meld[top] != 0 || t.handCount + t.pileCount > 3;
  return top >= kRankFour && !oneOnOne && (allowed || forced) && enoughForNewMeld;
}

void Strategy::BeginTurn() {
  minimum_ = InitialMeldMinimum(s_.opponentTotal);
  StartOfTurn();
}

bool Strategy::DecidePile() {
  if (s_.discardPile.Empty()) return false;
  // The raised minimum stays in force for the rest of the turn, taken or not.
  if (!s_.rules.topCardCounts) minimum_ += s_.discardPile.Top().points;
  if (!MayTakePile(s_)) return false;
  // A pile open only to the forced take gives the top card alone, which the
  // draw phase lays when the pile is not taken.
  if (!CanTakePile(s_, false, kOpponent)) return false;
  return PileDecision(s_.discardPile.Top().rank) && TakeMeetsTerms();
}

int TrialGame::CountedRandom::Below(int n) {
  ++draws;
  return from_->Below(n);
}

double TrialGame::CountedRandom::Real() {
  ++draws;
  return from_->Real();
}

TrialGame::TrialGame(const Game& g)
    : random_(g.random), game_(quiet_, random_, g.playComputerTurn) {
  game_.state = g.state;
  kept_.emplace(game_.state);
  game_.state.counts.current = g.state.counts.current;
}

bool Strategy::TakeMeetsTerms() const {
  const TakeTerms terms = TermsOfTake(s_, kOpponent, InitialMeldMinimum(s_.opponentTotal));
  TrialGame trial(g_);
  PlayTwin(trial.game(), &Strategy::TakePile);
  return TakeTermsMet(trial.state(), kOpponent, terms);
}

Strategy::InitialMeldTrial Strategy::TryInitialMeld() {
  TrialGame trial(g_);
  PlayTwin(trial.game(), &Strategy::MeldPhase);
  GameState& after = trial.state();
  if (!TableStandsAfterDiscard(after, InitialMeldMinimum(s_.opponentTotal))) return InitialMeldTrial::kFallsShort;
  // A meld phase that laid no card and drew no number changed only what the
  // level remembers: played again it would do the same with nothing to show.
  if (after.opponentHand.count == s_.opponentHand.count && !trial.Drew()) {
    s_.memory = after.memory;
    return InitialMeldTrial::kLaysNothing;
  }
  return InitialMeldTrial::kStands;
}

void Strategy::PlayMeldPhase() {
  LayRedThrees(g_, melds_);
  // An initial meld that would fall short of the human's rules is not made
  // this turn, and a meld phase the trial found to lay nothing is over.
  if (s_.opponentMeldPoints == 0 && TryInitialMeld() != InitialMeldTrial::kStands) return;
  MeldPhase();
}

bool Strategy::TakeForCanasta(const Tallies& trial, int topRank, int wildsReserved, bool meldOK) {
  const bool found = CanastaTargetScan(trial, topRank, wildsReserved) != 0;
  if (!meldOK || found) return meldOK && found;
  // Never a pile of five cards or fewer: 25 / n^2 is then at least 1.
  return 25.0 / (trial.pileCount * trial.pileCount) < g_.random.Real();
}

void Strategy::UnfreezeAndPause() {
  s_.pileFrozen = false;
  g_.host.PauseMs(s_.options.delayMs);
}

int Strategy::TakeTopCardIntoHand() {
  const Card top = TakeFromDiscardPile(s_);
  AddToComputerHand(g_, top, true);
  return top.rank;
}

namespace {

// The phases after the draw. Like every phase in which the level decides and
// moves its cards, they keep the counts it reads current; the end of the
// turn may deal the next hand, which does not keep them.
void MeldAndDiscard(Game& g, Strategy& strategy, bool meld) {
  const KeptCounts kept(g.state);
  if (meld) {
    g.state.opponentPhase = kPhaseMeld;
    strategy.PlayMeldPhase();
  }
  DiscardPhase(g, strategy);
}

// The turn up to its end; false when the hand ended at the exhausted stock
// instead of drawing.
bool PlayPhases(Game& g, Strategy& strategy) {
  GameState& s = g.state;
  const KeptCounts kept(s);
  s.humanPointsBeforeTurn = HumanMeldPoints(s, true);
  strategy.BeginTurn();
  if (!DrawPhase(g, strategy)) return false;
  MeldAndDiscard(g, strategy, true);
  return true;
}

}  // namespace

void PlayTurn(Game& g, Strategy& strategy) {
  GameState& s = g.state;
  s.opponentsTurn = true;
  s.opponentPhase = kPhaseDraw;
  g.host.SetBusy(true);
  // Lets the human's last move be painted.
  g.host.ProcessPendingEvents();
  if (!PlayPhases(g, strategy)) {
    EndHandAtExhaustedStock(g, strategy);
    return;
  }
  EndOfTurn(g);
}

void FinishTurn(Game& g, Strategy& strategy, bool meld) {
  MeldAndDiscard(g, strategy, meld);
  EndOfTurn(g);
}

}  // namespace meldora
