// The moves of the human's seat the search player weighs, made through the
// human's own clicks, so that the engine holds them to every rule it holds
// the human to.
#include "core/players/search/moves.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/players/meld_building.h"
#include "core/players/search/quiet_game.h"
#include "core/players/tallies.h"

namespace meldora {

namespace {

constexpr std::array<const char*, kColumns> kRankWords = {"joker", "deuce", "three", "four",  "five",  "six",  "seven",
                                                          "eight", "nine",  "ten",   "jack",  "queen", "king", "ace"};
constexpr std::array<const char*, kColumns> kRankPlurals = {"jokers", "deuces", "threes", "fours",  "fives",
                                                            "sixes",  "sevens", "eights", "nines",  "tens",
                                                            "jacks",  "queens", "kings",  "aces"};
constexpr std::array<const char*, 4> kSuitSymbols = {"\u2660", "\u2663", "\u2666", "\u2665"};
constexpr std::array<const char*, 15> kNumberWords = {"no",    "one",    "two",     "three",    "four",
                                                      "five",  "six",    "seven",   "eight",    "nine",
                                                      "ten",   "eleven", "twelve",  "thirteen", "fourteen"};

int LastOfRank(const CardPile& pile, int rank) {
  for (int i = pile.count - 1; i >= 0; --i)
    if (pile.cards[i].rank == rank) return i;
  return -1;
}

int WildsInColumn(const GameState& s, int column) {
  int wilds = 0;
  for (const Card& c : s.humanMelds) wilds += MeldColumnOf(s, c) == column && c.IsWild() ? 1 : 0;
  return wilds;
}

int PointsInColumn(const GameState& s, int column) {
  int points = 0;
  for (const Card& c : s.humanMelds) points += MeldColumnOf(s, c) == column ? c.points : 0;
  return points;
}

// What the human's seat holds and has laid, by rank and column.
struct SeatCounts {
  std::array<int, kColumns> hand{};
  std::array<int, kColumns> meld{};
  std::array<int, kColumns> wildsInMeld{};
  int jokers = 0;
  int deuces = 0;

  explicit SeatCounts(GameState& s) {
    Recount(s);
    for (int r = 0; r < kColumns; ++r) {
      hand[r] = s.handCount[kHuman][r];
      meld[r] = s.meldCount[kHuman][r];
      wildsInMeld[r] = WildsInColumn(s, r);
    }
    jokers = hand[kRankJoker];
    deuces = hand[kRankDeuce];
  }
  int Wilds() const { return jokers + deuces; }
  int NaturalsInMeld(int column) const { return meld[column] - wildsInMeld[column]; }
  // Points of the next n wild cards a click would lay: jokers first.
  int WildPoints(int n, int jokersUsed = 0) const {
    const int fromJokers = std::clamp(jokers - jokersUsed, 0, n);
    return fromJokers * RankPoints(kRankJoker) + (n - fromJokers) * RankPoints(kRankDeuce);
  }
};

// The ranks of the hand that can start a new meld: groups of three or more
// natural cards, and pairs (with a wild card), from aces down.
class NewMeldRanks {
 public:
  NewMeldRanks(const SeatCounts& c, int skipRank) : c_(c) {
    for (int r = kRankAce; r >= kRankFour; --r) {
      if (r == skipRank || c.meld[r] != 0) continue;
      if (c.hand[r] >= 3 && groups_.size() < kMostGroups) groups_.push_back(r);
      else if (c.hand[r] == 2) pairs_.push_back(r);
    }
  }

  // Sets of groups are bit masks over the groups.
  int Sets() const { return 1 << groups_.size(); }
  int AllGroups() const { return Sets() - 1; }
  int Points(int set) const { return Sum(set, [&](int r) { return RankPoints(r) * c_.hand[r]; }); }
  int Cards(int set) const { return Sum(set, [&](int r) { return c_.hand[r]; }); }
  std::vector<LayStep> Steps(int set) const {
    std::vector<LayStep> steps;
    for (size_t i = 0; i < groups_.size(); ++i)
      if (set & (1 << i)) steps.push_back({groups_[i], c_.hand[groups_[i]], 0});
    return steps;
  }
  const std::vector<int>& pairs() const { return pairs_; }

 private:
  static constexpr size_t kMostGroups = 8;
  template <typename PerRank>
  int Sum(int set, PerRank perRank) const {
    int sum = 0;
    for (size_t i = 0; i < groups_.size(); ++i)
      if (set & (1 << i)) sum += perRank(groups_[i]);
    return sum;
  }
  const SeatCounts& c_;
  std::vector<int> groups_;
  std::vector<int> pairs_;
};

// The smallest sets of natural groups that reach `need` points (none of their
// own subsets does), fewest cards first.
std::vector<int> SmallestSetsReaching(const NewMeldRanks& ranks, int need) {
  std::vector<int> reaching;
  for (int set = 0; set < ranks.Sets(); ++set)
    if (ranks.Points(set) >= need) reaching.push_back(set);
  std::vector<int> smallest;
  for (int set : reaching) {
    const auto within = [set](int other) { return other != set && (other & set) == other; };
    if (std::none_of(reaching.begin(), reaching.end(), within)) smallest.push_back(set);
  }
  std::sort(smallest.begin(), smallest.end(), [&](int a, int b) { return ranks.Cards(a) < ranks.Cards(b); });
  return smallest;
}

// A set of groups short of `need`, helped out by pairs with a wild card each,
// then by wild cards on its groups (jokers first); none when it stays short.
std::optional<std::vector<LayStep>> WithWildCards(const SeatCounts& c, const NewMeldRanks& ranks, int set, int need,
                                                  int wildsTaken) {
  int points = ranks.Points(set);
  int wildsLeft = c.Wilds() - wildsTaken;
  int jokersUsed = std::min(wildsTaken, c.jokers);
  const auto takeWild = [&] {
    points += c.WildPoints(1, jokersUsed);
    jokersUsed += jokersUsed < c.jokers ? 1 : 0;
    --wildsLeft;
  };
  std::vector<LayStep> steps = ranks.Steps(set);
  for (int r : ranks.pairs()) {
    if (points >= need || wildsLeft == 0) break;
    points += 2 * RankPoints(r);
    takeWild();
    steps.push_back({r, 2, 1});
  }
  for (LayStep& step : steps)
    for (; points < need && wildsLeft > 0 && step.wilds < std::min(step.naturals, kMostWildsInCanasta); ++step.wilds)
      takeWild();
  if (points < need) return std::nullopt;
  return steps;
}

// Sets of new melds that bring the table `need` points further, for a first
// meld: the smallest sets of natural groups that reach it, every group at
// once, and sets helped out by pairs and wild cards.
std::vector<std::vector<LayStep>> FirstMelds(const SeatCounts& c, int need, int skipRank, int wildsTaken) {
  constexpr size_t kMostSmallestSets = 4;
  constexpr int kMostWithWilds = 3;
  const NewMeldRanks ranks(c, skipRank);
  std::vector<int> smallest = SmallestSetsReaching(ranks, need);
  if (smallest.size() > kMostSmallestSets) smallest.resize(kMostSmallestSets);
  std::vector<std::vector<LayStep>> plans;
  for (int set : smallest) plans.push_back(ranks.Steps(set));
  const bool allIsSmallest = std::find(smallest.begin(), smallest.end(), ranks.AllGroups()) != smallest.end();
  if (ranks.Points(ranks.AllGroups()) >= need && !allIsSmallest) plans.push_back(ranks.Steps(ranks.AllGroups()));

  int withWilds = 0;
  for (int set = 0; set < ranks.Sets() && withWilds < kMostWithWilds; ++set) {
    if (ranks.Points(set) >= need) continue;
    if (std::optional<std::vector<LayStep>> steps = WithWildCards(c, ranks, set, need, wildsTaken)) {
      plans.push_back(std::move(*steps));
      ++withWilds;
    }
  }
  return plans;
}

// A canasta on the table stands for the minimum of a first meld under that rule.
bool CanastaStandsForMinimum(const GameState& s) {
  return s.rules.bonusCountsForMeld && s.humanMeldInfo.canastaCount > 0;
}

bool CanEndTurn(GameState& s) {
  if (TurnOver(s)) return true;
  if (s.topCardPending || s.mustMeldTopCard || !s.hasDrawn) return false;
  for (int i = 0; i < s.humanHand.count; ++i)
    if (CanDiscard(s, i)) return true;
  return false;
}

int CardsLaid(const SeatMove& move) {
  int n = 0;
  for (const LayStep& step : move.lays) n += step.naturals + step.wilds;
  return n;
}

// The move did what it says, and the turn can still end by the rules. A
// move whose turn ends before its last click (a pass forced at one card left
// without the canastas to go out) is one the human could not finish: the
// click after the pass is refused.
bool Works(const GameState& s, const SeatMove& move) {
  QuietGame trial;
  trial.Load(s);
  PlayMove(trial.game, move);
  GameState& after = trial.game.state;
  const int laid = after.humanMelds.count - s.humanMelds.count;
  const int taken = move.kind == MoveKind::TakePile ? 1 : 0;
  const bool allLaid = laid >= CardsLaid(move) + taken;
  if (after.turnPhase == kPhaseHandOver) return true;
  // A pass in the middle of a take leaves the rest of the pile behind.
  const bool restLeft = move.kind == MoveKind::TakePile && !s.stockExhausted && !after.discardPile.Empty();
  if (TurnOver(after)) return allLaid && !restLeft;
  if (move.kind == MoveKind::TakePile && (after.mayDraw || after.topCardPending)) return false;
  return allLaid && CanEndTurn(after);
}

void AddWorking(std::vector<SeatMove>& moves, const GameState& s, SeatMove move) {
  if (std::find(moves.begin(), moves.end(), move) != moves.end()) return;
  if (Works(s, move)) moves.push_back(std::move(move));
}

// The ways to finish taking the pile while its top card waits on the table:
// the cards of its rank still missing from its column (natural ones where the
// take needs naturals, or one wild card in place of a natural), with a first
// meld around them where the minimum is not met yet. The take may be part
// done: cards laid since it count.
std::vector<std::vector<LayStep>> CompletionPlans(GameState& s) {
  const SeatCounts c(s);
  const int t = s.takenTopRank;
  const int n = c.hand[t];
  const int cardsShort = std::max(0, s.meldCountBeforeTake + 3 - c.meld[t]);
  const int naturalsShort = s.naturalsRequired ? std::max(0, s.naturalsBeforeTake + 3 - c.NaturalsInMeld(t)) : 0;
  const int fewest = std::max(cardsShort, naturalsShort);
  std::vector<LayStep> options;
  if (n >= fewest) options.push_back({t, n, 0});
  if (n > fewest) options.push_back({t, fewest, 0});
  if (n + 1 == cardsShort && !s.naturalsRequired && c.Wilds() > 0) options.push_back({t, n, 1});

  std::vector<std::vector<LayStep>> plans;
  for (const LayStep& option : options) {
    std::vector<LayStep> first;
    if (option.naturals + option.wilds > 0) first.push_back(option);
    // The top card's column counts once it holds three cards.
    int points = HumanMeldPoints(s, true) + (c.meld[t] < 3 ? PointsInColumn(s, t) : 0) +
                 option.naturals * RankPoints(t) + c.WildPoints(option.wilds);
    const int need = s.humanMinimumMeld - points;
    if (CanastaStandsForMinimum(s) || need <= 0) {
      if (!first.empty()) plans.push_back(first);
      continue;
    }
    SeatCounts rest = c;
    rest.hand[t] -= option.naturals;
    for (std::vector<LayStep>& more : FirstMelds(rest, need, t, option.wilds)) {
      more.insert(more.begin(), first.begin(), first.end());
      plans.push_back(std::move(more));
    }
  }
  return plans;
}

std::vector<SeatMove> DrawMoves(GameState& s) {
  std::vector<SeatMove> moves;
  if (!s.stockExhausted && !s.stock.Empty()) moves.push_back({MoveKind::Draw, {}, 0});
  if (CanTakePile(s, true)) {
    QuietGame taken;
    taken.Load(s);
    TakePile(taken.game);
    if (!taken.game.state.topCardPending) {
      AddWorking(moves, s, {MoveKind::TakePile, {}, 0});
    } else {
      for (std::vector<LayStep>& plan : CompletionPlans(taken.game.state))
        AddWorking(moves, s, {MoveKind::TakePile, std::move(plan), 0});
    }
  }
  if (s.stockExhausted && !IsForced(s, kHuman)) moves.push_back({MoveKind::EndHand, {}, 0});
  return moves;
}

std::vector<LayStep> SingleMelds(const GameState& s, const SeatCounts& c) {
  std::vector<LayStep> steps;
  const int wilds = c.Wilds();
  for (int r = kRankFour; r <= kRankAce; ++r) {
    const int h = c.hand[r];
    const int m = c.meld[r];
    const int room = c.NaturalsInMeld(r) - c.wildsInMeld[r];  // wild cards the meld may still take
    // Melds of one or two cards are the human's own unfinished ones.
    if (h >= 1 && m >= 1) steps.push_back({r, h, 0});
    if (h >= 3 && m == 0) steps.push_back({r, h, 0});
    if (h == 2 && m == 0 && wilds >= 1) steps.push_back({r, 2, 1});
    if (m >= 1 && wilds >= 1 && room >= 1) steps.push_back({r, 0, 1});
    if (m >= 4 && m <= 5 && wilds >= 7 - m && room >= 7 - m) steps.push_back({r, 0, 7 - m});
  }
  if (s.rules.wildcardCanastaAllowed) {
    if (c.meld[kWildColumn] == 0 && wilds >= 7) steps.push_back({kWildColumn, 0, 7});
    if (c.meld[kWildColumn] >= 7 && wilds >= 1) steps.push_back({kWildColumn, 0, 1});
  }
  const int threes = c.hand[kRankThree];
  if (threes >= 3 && s.humanMeldInfo.canastaCount >= s.rules.canastasToGoOut && s.humanHand.count - threes <= 1)
    steps.push_back({kThreesColumn, threes, 0});
  return steps;
}

std::vector<SeatMove> MeldMoves(GameState& s) {
  std::vector<SeatMove> moves;
  if (s.topCardPending) {
    for (std::vector<LayStep>& plan : CompletionPlans(s)) AddWorking(moves, s, {MoveKind::Meld, std::move(plan), 0});
    return moves;
  }
  const SeatCounts c(s);
  // Below the minimum (nothing laid yet, or a first meld begun by hand) a
  // first meld is made whole; single melds may finish one begun.
  const int onTable = HumanMeldPoints(s, false);
  if (onTable < s.humanMinimumMeld && !CanastaStandsForMinimum(s))
    for (std::vector<LayStep>& plan : FirstMelds(c, s.humanMinimumMeld - onTable, -1, 0))
      AddWorking(moves, s, {MoveKind::Meld, std::move(plan), 0});
  if (onTable > 0)
    for (const LayStep& step : SingleMelds(s, c)) AddWorking(moves, s, {MoveKind::Meld, {step}, 0});
  if (CanEndTurn(s)) moves.push_back({MoveKind::DoneMelding, {}, 0});
  return moves;
}

std::vector<SeatMove> DiscardMoves(GameState& s) {
  std::vector<SeatMove> moves;
  for (int r = 0; r < kColumns; ++r) {
    const int i = LastOfRank(s.humanHand, r);
    if (i >= 0 && CanDiscard(s, i)) moves.push_back({MoveKind::Discard, {}, s.humanHand.cards[i].code});
  }
  if (s.rules.redThreeFreezes && CanDiscard(s))
    for (const Card& c : s.humanMelds)
      if (c.IsRedThree()) {
        moves.push_back({MoveKind::DiscardRedThree, {}, c.code});
        break;
      }
  return moves;
}

// Lays one step's cards, click by click, as long as the turn goes on. A
// click may lay a wild card by itself (two natural cards and no third in
// hand): it counts towards the step's wild cards.
void PlayLayStep(Game& g, const LayStep& step) {
  GameState& s = g.state;
  const int hand = s.handSerial;
  const int wildsWanted = WildsInColumn(s, step.column) + step.wilds;
  for (int i = 0; i < step.naturals && HumanTurnGoesOn(s, hand); ++i) {
    const int index = LastOfRank(s.humanHand, step.column);
    if (index < 0) return;
    MeldFromHand(g, index, {});
  }
  while (HumanTurnGoesOn(s, hand) && WildsInColumn(s, step.column) < wildsWanted) {
    const int laidBefore = s.humanMelds.count;
    if (step.column == kWildColumn) {
      MeldWildCards(g, {});
    } else {
      const int top = TopOfColumn(s, step.column);
      if (top < 0) return;
      AddToMeld(g, top, {});
    }
    if (s.humanMelds.count == laidBefore) return;  // refused
  }
}

std::string NumberWord(int n) { return kNumberWords[std::clamp(n, 0, static_cast<int>(kNumberWords.size()) - 1)]; }

std::string CountedCards(int n, int rank) {
  if (n == 1) return std::string("the ") + kRankWords[rank];
  return "the " + NumberWord(n) + " " + kRankPlurals[rank];
}

std::string WildCards(int n) { return n == 1 ? "a wild card" : NumberWord(n) + " wild cards"; }

int CardsInColumn(const GameState& s, int column) {
  int n = 0;
  for (const Card& c : s.humanMelds) n += MeldColumnOf(s, c) == column ? 1 : 0;
  return n;
}

std::string DescribeStep(const GameState& s, const LayStep& step) {
  const int inMeld = CardsInColumn(s, step.column);
  if (step.column == kWildColumn)
    return inMeld == 0 ? "meld " + WildCards(step.wilds) + " as a wild-card canasta"
                       : "add " + WildCards(step.wilds) + " to your wild-card canasta";
  if (step.column == kThreesColumn) return "meld the " + NumberWord(step.naturals) + " black threes";
  const std::string column = kRankPlurals[step.column];
  if (step.naturals == 0) return "add " + WildCards(step.wilds) + " to your " + column;
  const std::string withWilds = step.wilds > 0 ? " and " + WildCards(step.wilds) : "";
  if (inMeld == 0) {
    if (step.wilds == 0) return "meld " + CountedCards(step.naturals, step.column);
    return "meld " + NumberWord(step.naturals) + " " + column + withWilds;
  }
  return "add " + CountedCards(step.naturals, step.column) + withWilds + " to your " + column;
}

std::string Capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// "7♦", "10♥", "a joker".
std::string CardWords(int code) {
  if (code == kJoker) return "a joker";
  const std::string name = CardShortName(code);
  return name.substr(0, name.size() - 1) + kSuitSymbols[(code - 1) / 13];
}

}  // namespace

int LastOfCode(const CardPile& pile, int code) {
  for (int i = pile.count - 1; i >= 0; --i)
    if (pile.cards[i].code == code) return i;
  return -1;
}

int TopOfColumn(const GameState& s, int column) {
  for (int i = s.humanMelds.count - 1; i >= 0; --i)
    if (MeldColumnOf(s, s.humanMelds.cards[i]) == column) return i;
  return -1;
}

TurnStage StageOf(const GameState& s, bool doneMelding) {
  if (TurnOver(s)) return TurnStage::Over;
  if (s.mayDraw && !s.hasDrawn && !s.topCardPending) return TurnStage::Draw;
  if (s.topCardPending || !doneMelding) return TurnStage::Meld;
  return TurnStage::Discard;
}

std::vector<SeatMove> CandidateMoves(const GameState& s, bool doneMelding) {
  // The rule queries recount the table they are asked about.
  GameState view = s;
  switch (StageOf(s, doneMelding)) {
    case TurnStage::Draw:
      return DrawMoves(view);
    case TurnStage::Meld:
      return MeldMoves(view);
    case TurnStage::Discard:
      return DiscardMoves(view);
    case TurnStage::Over:
      break;
  }
  return {};
}

void PlayMove(Game& g, const SeatMove& move) {
  GameState& s = g.state;
  switch (move.kind) {
    case MoveKind::Draw:
      DrawFromStock(g);
      break;
    case MoveKind::TakePile:
      TakePile(g);
      for (const LayStep& step : move.lays) PlayLayStep(g, step);
      break;
    case MoveKind::EndHand:
      EndHandButton(g);
      break;
    case MoveKind::Meld:
      for (const LayStep& step : move.lays) PlayLayStep(g, step);
      break;
    case MoveKind::DoneMelding:
      break;
    case MoveKind::Discard:
      // As many right clicks as the mouse option asks for.
      for (int click = 0, hand = s.handSerial; click < s.options.discardClicks && HumanTurnGoesOn(s, hand); ++click)
        if (const int i = LastOfCode(s.humanHand, move.card); i >= 0) Discard(g, i);
      break;
    case MoveKind::DiscardRedThree:
      if (const int i = LastOfCode(s.humanMelds, move.card); i >= 0) DiscardRedThree(g, i);
      break;
  }
}

std::string DescribeMove(const GameState& s, const SeatMove& move) {
  switch (move.kind) {
    case MoveKind::Draw:
      return "Draw from the stock";
    case MoveKind::TakePile:
      return "Take the discard pile";
    case MoveKind::EndHand:
      return "End the hand";
    case MoveKind::Meld: {
      std::string text;
      for (const LayStep& step : move.lays) text += (text.empty() ? "" : ", then ") + DescribeStep(s, step);
      return Capitalized(text);
    }
    case MoveKind::DoneMelding:
      return "Done melding";
    case MoveKind::Discard:
      return "Discard " + CardWords(move.card);
    case MoveKind::DiscardRedThree:
      return "Discard " + CardWords(move.card) + " from your melds";
  }
  return {};
}

ClickTarget TargetOf(const GameState& s, const SeatMove& move) {
  using Place = ClickTarget::Place;
  switch (move.kind) {
    case MoveKind::Draw:
      return {Place::Stock, -1};
    case MoveKind::TakePile:
      return {Place::DiscardPile, -1};
    case MoveKind::EndHand:
      return {Place::EndHandButton, -1};
    case MoveKind::Discard:
      return {Place::Hand, LastOfCode(s.humanHand, move.card)};
    case MoveKind::DiscardRedThree:
      return {Place::Melds, LastOfCode(s.humanMelds, move.card)};
    case MoveKind::Meld:
      if (const std::vector<ClickTarget> outline = OutlineOf(s, move); !outline.empty()) return outline.front();
      break;
    case MoveKind::DoneMelding:
      break;
  }
  return {Place::Hand, -1};
}

std::vector<ClickTarget> OutlineOf(const GameState& s, const SeatMove& move) {
  using Place = ClickTarget::Place;
  if (move.kind != MoveKind::Meld) return {TargetOf(s, move)};
  std::vector<ClickTarget> outline;
  std::vector<bool> taken(s.humanHand.count, false);
  // The cards the clicks lay, in the order they lay them.
  const auto take = [&](auto fits, bool lastFirst) {
    for (int k = 0; k < s.humanHand.count; ++k) {
      const int i = lastFirst ? s.humanHand.count - 1 - k : k;
      if (taken[i] || !fits(s.humanHand.cards[i])) continue;
      taken[i] = true;
      outline.push_back({Place::Hand, i});
      return;
    }
  };
  const auto isJoker = [](const Card& c) { return c.code == kJoker; };
  const auto isWild = [](const Card& c) { return c.IsWild(); };
  for (const LayStep& step : move.lays) {
    for (int i = 0; i < step.naturals; ++i) take([&](const Card& c) { return c.rank == step.column; }, true);
    if (step.column == kWildColumn) {
      for (int i = 0; i < step.wilds; ++i) {
        const size_t before = outline.size();
        take(isJoker, false);
        if (outline.size() == before) take(isWild, false);
      }
    } else if (step.naturals == 0) {
      if (const int top = TopOfColumn(s, step.column); top >= 0) outline.push_back({Place::Melds, top});
    }
  }
  return outline;
}

}  // namespace meldora
