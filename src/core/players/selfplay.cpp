// Whole games between two computer levels, with the checks that every turn
// keeps the cards and the scores in order.
#include "core/players/selfplay.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/players/strategy.h"

namespace meldora {

namespace {

int Gain(const CardKinds& before, const CardKinds& after, int kind) { return std::max(0, after[kind] - before[kind]); }

// The codes of the cards of a pile, one bit each.
using CardCodes = std::uint64_t;
static_assert(kJoker < 64);
CardCodes CodesOf(const CardPile& pile) {
  CardCodes codes = 0;
  for (const Card& c : pile) codes |= CardCodes{1} << c.code;
  return codes;
}

// What the side to move had and saw before its turn, to tell afterwards which
// cards it took with the pile and which it showed.
struct TurnStart {
  CardKinds pile{};
  CardCodes pileCodes = 0;
  CardKinds owned{};  // hand and melds
  CardKinds melds{};
  int stockCount = 0;
  int topKind = -1;
};

TurnStart NoteTurnStart(const GameState& s) {
  TurnStart start;
  AddKinds(s.discardPile, start.pile);
  start.pileCodes = CodesOf(s.discardPile);
  AddKinds(s.opponentMelds, start.melds);
  start.owned = start.melds;
  AddKinds(s.opponentHand, start.owned);
  start.stockCount = s.stock.count;
  if (!s.discardPile.Empty()) start.topKind = KindOf(s.discardPile.Top());
  return start;
}

// The other side learns the cards the mover took into its hand with the pile
// (not the top card, which is laid at once, nor red threes), and forgets those
// of them the mover laid or discarded, as the engine keeps knownHumanCards.
void NoteWhatTheMoverShowed(const GameState& s, const TurnStart& start, CardPile& known) {
  const bool drew = s.stock.count < start.stockCount;
  // A side that drew took no card with the pile, and shows none of those the
  // other side knows when it knows none: most turns.
  if (drew && known.Empty()) return;
  const CardKinds melds = KindsOf({&s.opponentMelds});
  CardKinds owned = melds;
  AddKinds(s.opponentHand, owned);
  const CardKinds pile = KindsOf({&s.discardPile});
  const bool tookTop = !drew && start.topKind >= 0 && Gain(start.owned, owned, start.topKind) > 0;
  // Only a card of the pile taken joins what the other side knows, and
  // showing a card makes it forget one of that code: the cards of no other
  // code change it. The codes go up in order, as the cards join and leave.
  for (CardCodes codes = CodesOf(known) | (drew ? 0 : start.pileCodes); codes != 0; codes &= codes - 1) {
    const int code = std::countr_zero(codes);
    for (const int kind : {2 * code, 2 * code + 1}) {
      int taken = drew ? 0 : std::min(Gain(start.owned, owned, kind), static_cast<int>(start.pile[kind]));
      int shown = Gain(start.melds, melds, kind) + Gain(start.pile, pile, kind);
      if (tookTop && kind == start.topKind) {
        --taken;
        --shown;
      }
      if (taken <= 0 && shown <= 0) continue;
      const Card card = CardOfKind(kind);
      for (int i = 0; i < taken && !card.IsRedThree(); ++i) PushCard(known, card);
      for (int i = 0; i < shown; ++i) RemoveCardByCode(known, card);
    }
  }
}

// Draws from the stock and discards a card at random; ends the hand at an
// exhausted stock.
class PlainHuman : public HumanPlacePlayer {
 public:
  void NewGame(std::uint64_t) override {}
  void PlayTurn(Game& g) override {
    GameState& s = g.state;
    if (s.stockExhausted) {
      EndHandButton(g);
      return;
    }
    DrawFromStock(g);
    if (s.hasDrawn) Discard(g, g.random.Below(s.humanHand.count));
  }
};

}  // namespace

std::string LevelName(int level) {
  switch (level) {
    case kBeginner:
      return "beginner";
    case kAdvanced:
      return "advanced";
    case kExpert:
      return "expert";
    case kPlainHuman:
      return "plain";
    case kSearchLevel:
      return "search";
    default:
      return "";
  }
}

Answer SelfPlayHost::MessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
  if (text == kMsgWildcardNotFound) ++meldErrors;
  return Host::MessageBox(kind, text, buttons);
}

// ---- The referee -----------------------------------------------------------

namespace {

// The cards one draw takes from the stock: as many as the rules draw, each red
// three replaced by a further card when the rules say so.
int CardsADrawTakes(const GameState& s) {
  int taken = 0;
  for (int drawn = 0, i = s.stock.count - 1; drawn < s.rules.cardsPerDraw && i >= 0; --i, ++taken)
    if (!(s.stock.cards[i].IsRedThree() && s.rules.redThreeDrawsExtra)) ++drawn;
  return taken;
}

}  // namespace

void TurnReferee::StartTurn(GameState& s) {
  // One count of the piles serves every question below.
  const KeptCounts kept(s);
  minimum_ = InitialMeldMinimum(s.opponentTotal);
  mayTakeWholePile_ = CanTakePile(s, false, kOpponent);
  // The terms of a take matter only for a pile that may be taken: taking
  // another is a break of its own, and its table is held to the side's own
  // minimum then.
  terms_ = mayTakeWholePile_ ? TermsOfTake(s, kOpponent, minimum_) : TakeTerms{.minimum = minimum_};
  forced_ = s.stockExhausted && IsForced(s, kOpponent);
  restTaken_ = false;
  stockCount_ = s.stock.count;
  pileCount_ = s.discardPile.count;
  cardsADrawTakes_ = CardsADrawTakes(s);
}

void TurnReferee::RestOfPileTaken(GameState& s) {
  restTaken_ = true;
  if (!mayTakeWholePile_) breaks_.push_back("took a pile the human could not take");
  if (TakeTermsMet(s, kOpponent, terms_)) return;
  const std::string refusal = MeldRefusal(s, kOpponent, s.opponentHand.count, terms_.minimum);
  breaks_.push_back("took the rest of the pile before matching its top card as the human must" +
                    (refusal.empty() ? std::string() : " (" + refusal + ")"));
}

void TurnReferee::EndTurn(GameState& s) {
  CheckDrawAndDiscard(s);
  CheckTable(s, restTaken_ ? terms_.minimum : minimum_);
}

void TurnReferee::CheckDrawAndDiscard(GameState& s) {
  const bool drew = s.stock.count < stockCount_;
  const bool endedAtStock = !drew && !restTaken_ && s.handEndedByButton;
  const bool tookForcedCard = !drew && !restTaken_ && !endedAtStock;
  if (endedAtStock && (forced_ || !s.stockExhausted)) breaks_.push_back("ended the hand while it had to take the pile");
  if (tookForcedCard && !forced_) breaks_.push_back("neither drew nor took the pile");
  if (drew && stockCount_ - s.stock.count != cardsADrawTakes_)
    breaks_.push_back("drew " + std::to_string(stockCount_ - s.stock.count) + " cards where a draw takes " +
                      std::to_string(cardsADrawTakes_));
  const int left = restTaken_ ? 0 : pileCount_ - (tookForcedCard ? 1 : 0);
  const int discarded = s.discardPile.count - left;
  if (discarded < 0 || discarded > 1) {
    breaks_.push_back("discarded " + std::to_string(discarded) + " cards");
    return;
  }
  if (discarded == 1 && s.discardPile.Top().IsRedThree() && !s.rules.redThreeFreezes)
    breaks_.push_back("discarded a red three");
  // A turn ends with a discard unless the hand is over or one card is left
  // without the canastas to go out (a discard emptying the hand then is
  // caught with the table).
  const bool handGoesOn = s.turnPhase != kPhaseHandOver && !endedAtStock;
  const bool passes = s.opponentHand.count == 1 && s.opponentMeldInfo.canastaCount < s.rules.canastasToGoOut;
  if (discarded == 0 && handGoesOn && !passes) breaks_.push_back("ended its turn without a discard");
}

namespace {

// The parts of a card the checks of a table read.
bool SameForTheChecks(const Card& a, const Card& b) {
  return a.code == b.code && a.rank == b.rank && a.x == b.x && a.points == b.points;
}

// Naturals lie in their rank's column, wild cards on a meld or the wild-card
// canasta, and every column holds the canasta it is counted with.
std::vector<std::string> LayoutBreaks(const GameState& s) {
  std::vector<std::string> breaks;
  std::array<int, kColumns> cards{};
  std::array<int, kColumns> naturals{};
  const ColumnOfX columnOf(s.geometry);
  for (const Card& c : s.opponentMelds) {
    const int column = columnOf(c);
    ++cards[column];
    naturals[column] += c.IsWild() ? 0 : 1;
    const bool placed = c.IsWild() ? column == kWildColumn || column >= kRankFour : column == c.rank;
    if (!placed) breaks.push_back("laid " + CardShortName(c.code) + " in column " + std::to_string(column));
  }
  if (cards[kWildColumn] > 0 && (!s.rules.wildcardCanastaAllowed || naturals[kWildColumn] > 0))
    breaks.push_back("laid a wild-card canasta the rules do not allow");
  const MeldSummary& info = s.opponentMeldInfo;
  int canastas = 0;
  for (int column = kWildColumn; column < kColumns; ++column) {
    if (column == kThreesColumn) continue;
    const bool complete = cards[column] >= 7 && (column == kWildColumn || naturals[column] >= 4);
    const bool counted = info.canastaKind[column] != kNoCanasta;
    canastas += counted ? 1 : 0;
    if (complete != counted) breaks.push_back("the canasta of column " + std::to_string(column) + " is miscounted");
  }
  if (canastas != info.canastaCount) breaks.push_back("the canasta count is wrong");
  return breaks;
}

}  // namespace

void TurnReferee::CheckTable(GameState& s, int minimum) {
  const int handCards = s.opponentHand.count;
  const JudgedTable& table = JudgeTable(s, minimum);
  if (!table.refusal.empty()) breaks_.push_back("left a table the human could not discard from: " + table.refusal);
  if (EmptiesHandWithoutCanastas(s, kOpponent, handCards))
    breaks_.push_back("emptied its hand without the canastas to go out");
  if (std::any_of(s.opponentHand.begin(), s.opponentHand.end(), [](const Card& c) { return c.IsRedThree(); }))
    breaks_.push_back("kept a red three in its hand");
  breaks_.insert(breaks_.end(), table.layout.begin(), table.layout.end());
}

const JudgedTable& TurnReferee::JudgeTable(GameState& s, int minimum) {
  const CardPile& melds = s.opponentMelds;
  const MeldSummary& info = s.opponentMeldInfo;
  const bool handEmpty = s.opponentHand.Empty();
  // The side to move judged its own table the turn before last, and the
  // other side's last.
  for (int i : {1 - lastJudged_, lastJudged_}) {
    const std::optional<JudgedTable>& judged = judged_[i];
    if (judged && judged->melds.count == melds.count && judged->minimum == minimum && judged->handEmpty == handEmpty &&
        judged->info.canastaCount == info.canastaCount && judged->info.canastaKind == info.canastaKind &&
        judged->leftMargin == s.geometry.leftMargin && judged->columnStep == s.geometry.columnStep &&
        judged->rules == s.rules && std::equal(melds.begin(), melds.end(), judged->melds.begin(), SameForTheChecks)) {
      lastJudged_ = i;
      return *judged;
    }
  }
  // Its own old table makes room.
  lastJudged_ = 1 - lastJudged_;
  std::optional<JudgedTable>& judged = judged_[lastJudged_];
  if (!judged) judged.emplace();
  judged->melds = melds;
  judged->info = info;
  judged->rules = s.rules;
  judged->leftMargin = s.geometry.leftMargin;
  judged->columnStep = s.geometry.columnStep;
  judged->handEmpty = handEmpty;
  judged->minimum = minimum;
  judged->refusal = MeldRefusal(s, kOpponent, s.opponentHand.count, minimum);
  judged->layout = LayoutBreaks(s);
  return *judged;
}

// ---- The table ---------------------------------------------------------------

SelfPlayTable::SelfPlayTable(const SelfPlaySetup& setup, std::uint64_t seed)
    : setup_(setup), random_(seed), game_(host_, random_, PlayComputerTurn), firstMover_(static_cast<int>(seed % 2)) {
  GameState& s = game_.state;
  s.rules = setup.rules;
  s.options.aggression = setup.aggression;
  s.options.delayMs = 0;
  s.options.showTurns = false;
  s.options.dealNextHand = false;
  SetColumnOrigins(s);
  host_.restOfPileTaken = [this] { referee_.RestOfPileTaken(game_.state); };
  for (int seat : {0, 1}) {
    if (setup.levels[seat] == kPlainHuman && !setup.humanPlace[seat]) {
      plainHuman_ = std::make_unique<PlainHuman>();
      humanPlacePlayer_ = plainHuman_.get();
    } else if (setup.humanPlace[seat]) {
      humanPlacePlayer_ = setup.humanPlace[seat];
    } else {
      continue;
    }
    humanPlaceSeat_ = seat;
    humanPlacePlayer_->NewGame(seed);
  }
}

void SelfPlayTable::SeatAsOpponent(int seat) {
  seats_.SeatAsOpponent(game_.state, seat);
  game_.state.options.level = setup_.levels[seat];
}

const CardPile& SelfPlayTable::HandOf(int seat) const {
  return seat == seats_.OpponentSide() ? game_.state.opponentHand : game_.state.humanHand;
}

const CardPile& SelfPlayTable::KnownBy(int seat) const {
  return seat == seats_.OpponentSide() ? game_.state.knownHumanCards : seats_.parked().known;
}

// The deal resets what the engine knows of the opponent's seat; the seat in
// the human's place forgets the same.
void SelfPlayTable::ForgetParkedHand() {
  ParkedSeat& parked = seats_.parked();
  parked.meldPoints = 0;
  parked.memory.EndgameHold = false;
  parked.memory.PlannedDiscardRank = 0;
  parked.known.count = 0;
}

void SelfPlayTable::DealHand() {
  GameState& s = game_.state;
  SeatAsOpponent(humanPlaceSeat_ >= 0 ? 1 - humanPlaceSeat_ : firstMover_);
  ResetHand(game_);
  carried_.Drop();
  ForgetParkedHand();
  BuildStock(game_);
  DealCards(game_, kOpponent);
  mover_ = firstMover_;
  firstMover_ = 1 - firstMover_;
  turns_ = 0;
  handOver_ = false;
  if (mover_ == humanPlaceSeat_) {
    s.opponentsTurn = false;
    SetPhase(game_, kPhaseDraw);
  }
}

void SelfPlayTable::PlayTurn() {
  if (mover_ == humanPlaceSeat_) PlayFromHumanPlace(*humanPlacePlayer_);
  else PlayComputerSeatTurn();
  ++turns_;
  if (game_.state.turnPhase == kPhaseHandOver) RecordHandEnd();
  mover_ = 1 - mover_;
}

void SelfPlayTable::PlayComputerSeatTurn() {
  GameState& s = game_.state;
  SeatAsOpponent(mover_);
  const TurnStart start = NoteTurnStart(s);
  {
    // The counts of the last computer turn of the hand, or else the
    // referee's count of the piles, are those the turn goes on with: nothing
    // moves a card in between, and the turn's end (scoring the hand; the
    // table deals every hand itself) moves none. The referee's last look
    // recounts, so that it sees the table as it lies.
    const KeptCounts kept(s);
    carried_.PutBack(s, seats_.OpponentSide());
    referee_.StartTurn(s);
    StartOpponentTurn(game_);
    if (s.counts.current) carried_.Take(s, seats_.OpponentSide());
    else carried_.Drop();
  }
  referee_.EndTurn(s);
  NoteWhatTheMoverShowed(s, start, seats_.parked().known);
}

// The seat in the human's place moves through the human's own operations.
// Its discard would start the computer's turn at once; the table starts that
// turn itself, so that the referee sees it from its beginning.
void SelfPlayTable::PlayFromHumanPlace(HumanPlacePlayer& player) {
  GameState& s = game_.state;
  const int level = s.options.level;
  s.options.level = kScriptedLevel;
  // Its cards move through operations that do not keep the counts.
  carried_.Drop();
  player.PlayTurn(game_);
  s.options.level = level;
}

void SelfPlayTable::RecordHandEnd() {
  const GameState& s = game_.state;
  handOver_ = true;
  const HandResultView& view = *host_.scoring;
  const int opp = seats_.OpponentSide();
  handSums_[1 - opp] += view.human[HandScore::kTotal];
  handSums_[opp] += view.opponent[HandScore::kTotal];
  std::array<int, 2> totals{};
  if (host_.gameOver) {
    // The engine has already reset the totals for the next game.
    totals[1 - opp] = host_.gameOver->humanTotal;
    totals[opp] = host_.gameOver->opponentTotal;
    gameTotals_ = totals;
  } else {
    totals[1 - opp] = s.humanTotal;
    totals[opp] = s.opponentTotal;
  }
  totalsAddUp_ = totalsAddUp_ && totals == handSums_;
  host_.scoring.reset();
}

bool SelfPlayTable::EveryCardOnce() const {
  const GameState& s = game_.state;
  const CardKinds kinds =
      KindsOf({&s.stock, &s.discardPile, &s.opponentHand, &s.humanHand, &s.opponentMelds, &s.humanMelds});
  for (int kind = kFirstCardKind; kind < static_cast<int>(kinds.size()); ++kind)
    if (kinds[kind] != (kind / 2 == kJoker ? 2 : 1)) return false;
  return true;
}

SelfPlayGame PlaySelfPlayGame(const SelfPlaySetup& setup, std::uint64_t seed) {
  SelfPlayGame game;
  game.seed = seed;
  SelfPlayTable table(setup, seed);
  const std::string where = "game seed " + std::to_string(seed) + ", hand ";
  try {
    while (!table.GameOver()) {
      table.DealHand();
      const std::string hand = where + std::to_string(game.hands + 1);
      while (!table.HandOver()) {
        if (table.TurnsThisHand() >= kMaxTurnsPerHand) {
          game.violations.push_back(hand + ": not ended after " + std::to_string(kMaxTurnsPerHand) + " turns");
          break;
        }
        table.PlayTurn();
        for (const std::string& rule : table.TakeRuleBreaks())
          game.violations.push_back(hand + ", turn " + std::to_string(table.TurnsThisHand()) + ": " +
                                    LevelName(setup.levels[1 - table.SeatToMove()]) + " " + rule);
        if (!table.EveryCardOnce()) {
          game.violations.push_back(hand + ", turn " + std::to_string(table.TurnsThisHand()) +
                                    ": the 108 cards are not all accounted for");
          break;
        }
      }
      if (!game.violations.empty()) break;
      ++game.hands;
      if (!table.TotalsAddUp()) {
        game.violations.push_back(hand + ": a total is not the sum of the hand scores");
        break;
      }
    }
  } catch (const GameStopped& stopped) {
    game.violations.push_back(where + std::to_string(game.hands + 1) + ": " + stopped.text);
  }
  game.meldErrors = table.MeldErrors();
  game.finished = game.violations.empty();
  if (game.finished) game.totals = table.FinalTotals();
  return game;
}

void SelfPlaySummary::Add(const SelfPlayGame& game) {
  ++games;
  hands += game.hands;
  meldErrors += game.meldErrors;
  if (game.meldErrors > 0 && !firstMeldErrorSeed) firstMeldErrorSeed = game.seed;
  violations += static_cast<int>(game.violations.size());
  violationNotes.insert(violationNotes.end(), game.violations.begin(), game.violations.end());
  if (!game.finished) return;
  ++finishedGames;
  for (int seat : {0, 1}) totalSums[seat] += game.totals[seat];
  if (game.totals[0] == game.totals[1])
    ++draws;
  else
    ++wins[game.totals[0] > game.totals[1] ? 0 : 1];
}

double SelfPlaySummary::AverageTotal(int seat) const {
  return finishedGames == 0 ? 0.0 : static_cast<double>(totalSums[seat]) / finishedGames;
}

SelfPlaySummary PlaySelfPlay(const SelfPlaySetup& setup, int games, std::uint64_t seed,
                             const std::function<void(const SelfPlaySummary&)>& progress) {
  SelfPlaySummary summary;
  for (int i = 0; i < games; ++i) {
    summary.Add(PlaySelfPlayGame(setup, seed + static_cast<std::uint64_t>(i)));
    if (progress) progress(summary);
  }
  return summary;
}

}  // namespace meldora
