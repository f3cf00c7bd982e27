// Whole games between two computer levels, with the checks that every turn
// keeps the cards and the scores in order.
#include "computer/selfplay.h"

#include <algorithm>
#include <utility>

namespace meldora {

namespace {

// One slot per physical card kind: code and pack (jokers: two cards per slot).
constexpr int kFirstCardKind = 2;  // code 1, pack 0
constexpr int kCardKinds = 2 * (kJoker + 1);
using CardKinds = std::array<std::uint8_t, kCardKinds>;

int KindOf(const Card& c) { return 2 * c.code + c.deck; }
Card CardOfKind(int kind) { return NewCard(kind / 2, kind % 2); }

void CountKinds(const CardPile& pile, CardKinds& kinds) {
  for (const Card& c : pile) ++kinds[KindOf(c)];
}

CardKinds KindsOf(std::initializer_list<const CardPile*> piles) {
  CardKinds kinds{};
  for (const CardPile* pile : piles) CountKinds(*pile, kinds);
  return kinds;
}

int Gain(const CardKinds& before, const CardKinds& after, int kind) { return std::max(0, after[kind] - before[kind]); }

// Exchanges two piles, copying only the cards in use.
void SwapPiles(CardPile& a, CardPile& b) {
  const int used = std::max(a.count, b.count);
  std::swap_ranges(a.cards.begin(), a.cards.begin() + used, b.cards.begin());
  std::swap(a.count, b.count);
  std::swap(a.columns, b.columns);
}

void CopyUsedCards(const CardPile& from, CardPile& to) {
  std::copy(from.begin(), from.end(), to.cards.begin());
  to.count = from.count;
}

// What the side to move had and saw before its turn, to tell afterwards which
// cards it took with the pile and which it showed.
struct TurnStart {
  CardKinds pile{};
  CardKinds owned{};  // hand and melds
  CardKinds melds{};
  int stockCount = 0;
  int topKind = -1;
};

TurnStart NoteTurnStart(const GameState& s) {
  TurnStart start;
  start.pile = KindsOf({&s.discardPile});
  start.owned = KindsOf({&s.opponentHand, &s.opponentMelds});
  start.melds = KindsOf({&s.opponentMelds});
  start.stockCount = s.stock.count;
  if (!s.discardPile.Empty()) start.topKind = KindOf(s.discardPile.Top());
  return start;
}

// The other side learns the cards the mover took into its hand with the pile
// (not the top card, which is laid at once, nor red threes), and forgets those
// of them the mover laid or discarded, as the engine keeps knownHumanCards.
void NoteWhatTheMoverShowed(const GameState& s, const TurnStart& start, CardPile& known) {
  const CardKinds owned = KindsOf({&s.opponentHand, &s.opponentMelds});
  const CardKinds melds = KindsOf({&s.opponentMelds});
  const CardKinds pile = KindsOf({&s.discardPile});
  const bool drew = s.stock.count < start.stockCount;
  const bool tookTop = !drew && start.topKind >= 0 && Gain(start.owned, owned, start.topKind) > 0;
  for (int kind = kFirstCardKind; kind < kCardKinds; ++kind) {
    int taken = drew ? 0 : std::min(Gain(start.owned, owned, kind), static_cast<int>(start.pile[kind]));
    int shown = Gain(start.melds, melds, kind) + Gain(start.pile, pile, kind);
    if (tookTop && kind == start.topKind) {
      --taken;
      --shown;
    }
    const Card card = CardOfKind(kind);
    for (int i = 0; i < taken && !card.IsRedThree(); ++i) PushCard(known, card);
    for (int i = 0; i < shown; ++i) RemoveCardByCode(known, card);
  }
}

}  // namespace

std::string LevelName(int level) {
  switch (level) {
    case kBeginner:
      return "beginner";
    case kAdvanced:
      return "advanced";
    case kExpert:
      return "expert";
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

SelfPlayTable::SelfPlayTable(const SelfPlaySetup& setup, std::uint64_t seed)
    : setup_(setup), random_(seed), game_(host_, random_), firstMover_(static_cast<int>(seed % 2)) {
  GameState& s = game_.state;
  s.rules = setup.rules;
  s.options.aggression = setup.aggression;
  s.options.delayMs = 0;
  s.options.showTurns = false;
  s.options.dealNextHand = false;
  SetColumnOrigins(s);
  for (HumanPlacePlayer* player : setup.humanPlace)
    if (player) player->NewGame(seed);
}

void ExchangeSeats(GameState& s, ParkedSeat& parked) {
  SwapPiles(s.humanHand, s.opponentHand);
  SwapPiles(s.humanMelds, s.opponentMelds);
  std::swap(s.humanMeldInfo, s.opponentMeldInfo);
  std::swap(s.humanTotal, s.opponentTotal);
  std::swap(s.humanPointsBeforeTurn, s.opponentPointsBeforeTurn);
  std::swap(s.opponentMeldPoints, parked.meldPoints);
  std::swap(s.memory, parked.memory);
  SwapPiles(s.knownHumanCards, parked.known);
  // The seat now in the human's place knows what the parked pile says.
  CopyUsedCards(parked.known, s.knownOpponentCards);
}

void SelfPlayTable::Mirror() {
  ExchangeSeats(game_.state, parked_);
  opponentSeat_ = 1 - opponentSeat_;
}

void SelfPlayTable::SeatAsOpponent(int seat) {
  if (opponentSeat_ != seat) Mirror();
  game_.state.options.level = setup_.levels[seat];
}

const CardPile& SelfPlayTable::HandOf(int seat) const {
  return seat == opponentSeat_ ? game_.state.opponentHand : game_.state.humanHand;
}

const CardPile& SelfPlayTable::KnownBy(int seat) const {
  return seat == opponentSeat_ ? game_.state.knownHumanCards : parked_.known;
}

// The deal resets what the engine knows of the opponent's seat; the seat in
// the human's place forgets the same.
void SelfPlayTable::ForgetParkedHand() {
  parked_.meldPoints = 0;
  parked_.memory.EndgameHold = false;
  parked_.memory.PlannedDiscardRank = 0;
  parked_.known.count = 0;
}

void SelfPlayTable::DealHand() {
  SeatAsOpponent(firstMover_);
  ResetHand(game_);
  ForgetParkedHand();
  BuildStock(game_);
  DealCards(game_, kOpponent);
  mover_ = firstMover_;
  firstMover_ = 1 - firstMover_;
  turns_ = 0;
  handOver_ = false;
}

void SelfPlayTable::PlayTurn() {
  GameState& s = game_.state;
  if (HumanPlacePlayer* player = setup_.humanPlace[mover_]) {
    PlayFromHumanPlace(*player);
  } else {
    SeatAsOpponent(mover_);
    const TurnStart start = NoteTurnStart(s);
    StartOpponentTurn(game_);
    NoteWhatTheMoverShowed(s, start, parked_.known);
  }
  ++turns_;
  if (s.turnPhase == kPhaseHandOver) RecordHandEnd();
  mover_ = 1 - mover_;
}

// The mover takes the human's place and plays its turn as the human does; its
// discard hands the turn over without starting the other seat's turn, which
// the next PlayTurn plays.
void SelfPlayTable::PlayFromHumanPlace(HumanPlacePlayer& player) {
  SeatAsOpponent(1 - mover_);
  GameState& s = game_.state;
  s.options.level = kScriptedLevel;
  s.opponentsTurn = false;
  SetPhase(game_, kPhaseDraw);
  // The minimum of a seat dealt in the opponent's place follows its own total.
  if (HumanMeldPoints(s, true) == 0) s.humanMinimumMeld = InitialMeldMinimum(s.humanTotal);
  TakeTurnSnapshot(s);
  player.PlayTurn(game_);
  parked_.meldPoints = HumanMeldPoints(s, false);
}

void SelfPlayTable::RecordHandEnd() {
  const GameState& s = game_.state;
  handOver_ = true;
  const HandResultView& view = *host_.scoring;
  const int opp = opponentSeat_;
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
  for (int kind = kFirstCardKind; kind < kCardKinds; ++kind)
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
