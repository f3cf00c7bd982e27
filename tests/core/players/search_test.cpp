// The search player: it sees only what the human's seat sees, decides the
// same on the same seed, plays only moves the engine allows the human, and
// names its moves as the hint shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/players/search/determinize.h"
#include "core/players/search/hint.h"
#include "core/players/search/playout.h"
#include "core/players/search/search_player.h"
#include "core/players/selfplay.h"
#include "position.h"
#include "table_fixture.h"

namespace meldora::testing {
namespace {

SearchSettings Nodes(int nodes) {
  SearchSettings settings;
  settings.budget.nodes = nodes;
  return settings;
}

struct Decision {
  GameState state;
  bool doneMelding = false;
};

// The human's seat put where the referee judges a turn: in the opponent's place.
GameState AsOpponent(const GameState& s) {
  GameState mirrored = s;
  ParkedSeat parked;
  parked.meldPoints = HumanMeldPoints(mirrored, false);
  ExchangeSeats(mirrored, parked);
  return mirrored;
}

// The human takes the rest of the pile by a click of its own, which the
// referee does not hear: told by the cards under the pile's top, which stay in
// place after a take of the top card alone (a forced take at an exhausted
// stock) and that take's discard or pass. The terms of the take are then
// judged on the table the turn left.
bool TookRestOfPile(const GameState& start, const GameState& end) {
  const CardPile& pile = start.discardPile;
  if (end.stock.count < start.stock.count || end.handEndedByButton || pile.Empty()) return false;
  const int under = pile.count - 1;
  const bool underInPlace = end.discardPile.count >= under &&
                            std::equal(pile.begin(), pile.begin() + under, end.discardPile.begin(),
                                       [](const Card& a, const Card& b) { return KindOf(a) == KindOf(b); });
  const bool topAlone = end.discardPile.count == pile.count || end.opponentHand.count == 1;
  // The top card alone is taken only when the stock is exhausted: a take and
  // a discard of a card like the one under the top is no such take.
  return !(underInPlace && topAlone && start.stockExhausted);
}

// With one card in hand and no red three drawn in its place, a red three
// drawn first ends the human's turn with a pass (PassIfStuck): the second card
// of the draw is never drawn. A computer level lays its red threes otherwise.
bool PassedAtARedThree(const GameState& start, const GameState& end) {
  const auto redThrees = [](const CardPile& melds) {
    return std::count_if(melds.begin(), melds.end(), [](const Card& c) { return c.IsRedThree(); });
  };
  return start.opponentHand.count == 1 && end.opponentHand.count == 1 && end.stock.count == start.stock.count - 1 &&
         redThrees(end.opponentMelds) > redThrees(start.opponentMelds);
}

// Plays the human's place with a small search, keeping every decision with
// more than one candidate, and holds each of its turns to the referee of the
// computer's turns.
class WatchedSearch : public HumanPlacePlayer {
 public:
  explicit WatchedSearch(int nodes) : player_(Nodes(nodes), 1) {}
  void NewGame(std::uint64_t seed) override { player_.NewGame(seed); }
  void PlayTurn(Game& g) override {
    GameState start = AsOpponent(g.state);
    TurnReferee referee;
    referee.StartTurn(start);
    Play(g);
    GameState end = AsOpponent(g.state);
    if (TookRestOfPile(start, end)) referee.RestOfPileTaken(end);
    referee.EndTurn(end);
    for (std::string& rule : referee.TakeBreaks())
      if (!(PassedAtARedThree(start, end) && rule.starts_with("drew "))) brokenTables.push_back(std::move(rule));
  }

  std::vector<Decision> decisions;
  std::vector<std::string> brokenTables;
  int turns = 0;

 private:
  void Play(Game& g) {
    bool doneMelding = false;
    while (!TurnOver(g.state)) {
      const std::optional<SeatMove> move = player_.Decide(g.state, doneMelding);
      ASSERT_TRUE(move) << "no move in a turn not over";
      if (player_.LastReport().candidates > 1) decisions.push_back({g.state, doneMelding});
      if (move->kind == MoveKind::DoneMelding) doneMelding = true;
      else PlayMove(g, *move);
    }
    ++turns;
  }

  SearchPlayer player_;
};

SelfPlaySetup SearchAgainst(int level, HumanPlacePlayer& player, const RuleSettings& rules, int seat = 0) {
  SelfPlaySetup setup;
  setup.levels[seat] = kSearchLevel;
  setup.levels[1 - seat] = level;
  setup.humanPlace[seat] = &player;
  setup.rules = rules;
  return setup;
}

// Decisions of the search player in a few hands against the Expert.
const std::vector<Decision>& SomeDecisions() {
  static const std::vector<Decision> decisions = [] {
    WatchedSearch search(8);
    const SelfPlaySetup setup = SearchAgainst(kExpert, search, RuleSettings{});
    for (std::uint64_t seed = 1; search.decisions.size() < 60; ++seed) {
      SelfPlayTable table(setup, seed);
      table.DealHand();
      while (!table.HandOver() && table.TurnsThisHand() < kMaxTurnsPerHand) table.PlayTurn();
    }
    return search.decisions;
  }();
  return decisions;
}

int RedThreesIn(const CardPile& pile) {
  return static_cast<int>(std::count_if(pile.begin(), pile.end(), [](const Card& c) { return c.IsRedThree(); }));
}

std::multiset<int> Kinds(const CardPile& pile) {
  std::multiset<int> kinds;
  for (const Card& c : pile) kinds.insert(KindOf(c));
  return kinds;
}

TEST(Determinizer, DealsAnewOnlyWhatTheHumanCannotSee) {
  Random random(3);
  for (const Decision& d : SomeDecisions()) {
    GameState view = d.state;
    view.memory.PlannedDiscardRank = 7;
    Determinizer deals(view, kExpert);
    GameState deal;
    deals.Deal(random, deal);
    // What the human sees stays as it is.
    EXPECT_EQ(Kinds(deal.humanHand), Kinds(view.humanHand));
    EXPECT_EQ(Kinds(deal.humanMelds), Kinds(view.humanMelds));
    EXPECT_EQ(Kinds(deal.opponentMelds), Kinds(view.opponentMelds));
    EXPECT_EQ(Kinds(deal.discardPile), Kinds(view.discardPile));
    EXPECT_EQ(deal.stock.count, view.stock.count);
    EXPECT_EQ(deal.opponentHand.count, view.opponentHand.count);
    // The hidden cards are the same cards, and the known ones stay in the opponent's hand.
    std::multiset<int> hidden = Kinds(view.stock);
    for (int k : Kinds(view.opponentHand)) hidden.insert(k);
    std::multiset<int> dealt = Kinds(deal.stock);
    for (int k : Kinds(deal.opponentHand)) dealt.insert(k);
    EXPECT_EQ(dealt, hidden);
    for (const Card& known : view.knownOpponentCards)
      EXPECT_GE(CountRank(deal.opponentHand, known.rank), CountRank(view.knownOpponentCards, known.rank));
    // The opponent's plans are hidden too.
    EXPECT_EQ(deal.memory.PlannedDiscardRank, 0);
    EXPECT_EQ(CardsAccountedFor(deal), kDeckSize);
  }
}

// A red three is laid the moment it is drawn: at the human's turn the
// opponent never holds one, so no deal gives it one, and the unseen ones lie
// anywhere in the stock, not only at one end.
TEST(Determinizer, LeavesTheUnseenRedThreesInTheStock) {
  Random random(5);
  int deals = 0;
  int inOpponentsHand = 0;
  int inStock = 0;
  int inStockTopHalf = 0;
  for (const Decision& d : SomeDecisions()) {
    Determinizer dealer(d.state, kExpert);
    GameState deal;
    for (int i = 0; i < 100; ++i, ++deals) {
      dealer.Deal(random, deal);
      inOpponentsHand += RedThreesIn(deal.opponentHand);
      for (int at = 0; at < deal.stock.count; ++at) {
        if (!deal.stock.cards[at].IsRedThree()) continue;
        ++inStock;
        if (2 * at >= deal.stock.count) ++inStockTopHalf;
      }
    }
  }
  ASSERT_GE(deals, 6000);
  EXPECT_EQ(inOpponentsHand, 0) << "of " << deals << " deals";
  ASSERT_GT(inStock, 1000);
  EXPECT_NEAR(static_cast<double>(inStockTopHalf) / inStock, 0.5, 0.05);
}

// A player seldom throws away a card of a rank it holds more of: deals weighed
// by the opponent's level give it fewer cards of the rank it just discarded.
TEST(Determinizer, ExplainsTheOpponentsLastDiscard) {
  int withModel = 0;
  int without = 0;
  int discards = 0;
  for (const Decision& d : SomeDecisions()) {
    if (d.state.discardPile.count < 2 || d.state.stock.count > 60) continue;
    // Before its first meld, facing a human close to going out, the Expert
    // throws away safe cards, pairs included.
    if (RedThreesIn(d.state.opponentMelds) == d.state.opponentMelds.count) continue;
    const int rank = d.state.discardPile.Top().rank;
    if (rank < kRankFour) continue;
    ++discards;
    Determinizer weighed(d.state, kExpert);
    Determinizer plain(d.state, kScriptedLevel);
    Random random(11);
    GameState deal;
    for (int i = 0; i < 50; ++i) {
      weighed.Deal(random, deal);
      withModel += CountRank(deal.opponentHand, rank);
      plain.Deal(random, deal);
      without += CountRank(deal.opponentHand, rank);
    }
  }
  ASSERT_GT(discards, 5);
  EXPECT_LT(withModel, without * 3 / 4) << withModel << " against " << without;
}

// The two games differ only in the cards the human cannot see (and in what
// the opponent has in mind): the search decides the same in both.
TEST(SearchPlayer, DecidesTheSameWhateverTheHiddenCards) {
  Random shuffle(77);
  int stages[3] = {0, 0, 0};
  for (const Decision& d : SomeDecisions()) {
    // A short hand is now and then dealt as it is: deal again.
    GameState twin;
    Determinizer twins(d.state, kScriptedLevel);
    int tries = 0;
    do twins.Deal(shuffle, twin);
    while (Kinds(twin.opponentHand) == Kinds(d.state.opponentHand) && ++tries < 20);
    twin.memory.EndgameHold = true;
    twin.memory.PlannedDiscardRank = 9;
    ASSERT_NE(Kinds(twin.opponentHand), Kinds(d.state.opponentHand)) << "the twin should hold other cards";
    SearchPlayer first(Nodes(40), 5);
    SearchPlayer second(Nodes(40), 5);
    const std::optional<SeatMove> a = first.Decide(d.state, d.doneMelding);
    const std::optional<SeatMove> b = second.Decide(twin, d.doneMelding);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b) << DescribeMove(d.state, *a) << " / " << DescribeMove(twin, *b);
    ++stages[static_cast<int>(StageOf(d.state, d.doneMelding))];
  }
  // The positions cover every decision of a turn.
  for (int stage : stages) EXPECT_GT(stage, 0);
}

// The cards of the human's melds in the opponent's place by column, natural and wild.
std::array<std::array<int, kColumns>, 2> ColumnsOf(const GameState& s) {
  std::array<std::array<int, kColumns>, 2> counts{};
  for (const Card& c : s.opponentMelds) ++counts[c.IsWild() ? 1 : 0][MeldColumnOf(s, c)];
  return counts;
}

// The move the search favours is the one the level makes when it plays the
// rest of the human's turn itself, the seats exchanged and the same random
// draws: the pile taken or the stock drawn, a meld whose cards are among those
// the level lays (or none laid at done melding), a card of the rank it discards.
TEST(SearchPlayer, FavoursTheMoveItsLevelMakes) {
  Random random(13);
  std::array<int, 3> stages{};
  std::array<int, 3> found{};
  std::uint64_t seed = 40;
  for (const Decision& d : SomeDecisions()) {
    Determinizer deals(d.state, kExpert);
    GameState deal;
    deals.Deal(random, deal);
    const TurnStage stage = StageOf(deal, d.doneMelding);
    const std::vector<SeatMove> moves = CandidateMoves(deal, d.doneMelding);
    Playout playout(PlayoutLevels{});
    const std::optional<size_t> choice = playout.LevelsChoice(deal, moves, ++seed);
    ++stages[static_cast<int>(stage)];
    if (!choice) continue;
    ++found[static_cast<int>(stage)];
    ASSERT_LT(*choice, moves.size());
    const SeatMove& move = moves[*choice];

    QuietGame quiet;
    quiet.Load(deal);
    quiet.random.Seed(seed);
    GameState& s = quiet.game.state;
    ParkedSeat parked;
    parked.meldPoints = HumanMeldPoints(s, false);
    parked.known = s.knownOpponentCards;
    ExchangeSeats(s, parked);
    s.options.level = kExpert;
    const GameState before = s;
    const std::unique_ptr<Strategy> level = MakeStrategy(quiet.game, kExpert);
    if (stage == TurnStage::Draw) {
      PlayTurn(quiet.game, *level);
    } else {
      level->BeginTurn();
      FinishTurn(quiet.game, *level, stage == TurnStage::Meld);
    }
    const std::string moveText = DescribeMove(deal, move);
    switch (stage) {
      case TurnStage::Draw:
        EXPECT_EQ(move.kind == MoveKind::TakePile, s.stock.count == before.stock.count) << moveText;
        break;
      case TurnStage::Meld: {
        const auto laidBefore = ColumnsOf(before);
        const auto laidAfter = ColumnsOf(s);
        if (move.kind == MoveKind::DoneMelding) {
          EXPECT_EQ(laidAfter, laidBefore) << moveText;
        }
        for (const LayStep& step : move.lays) {
          EXPECT_GE(laidAfter[0][step.column] - laidBefore[0][step.column], step.naturals) << moveText;
          EXPECT_GE(laidAfter[1][step.column] - laidBefore[1][step.column], step.wilds) << moveText;
        }
        break;
      }
      case TurnStage::Discard:
        if (move.kind == MoveKind::Discard && s.discardPile.count > before.discardPile.count) {
          EXPECT_EQ(s.discardPile.Top().rank, RankValueOf(move.card)) << moveText;
        }
        break;
      case TurnStage::Over:
        ADD_FAILURE() << "a decision in a turn that is over";
        break;
    }
  }
  // The level's choice is among the moves at nearly every decision of every stage.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(stages[i], 0);
    EXPECT_GE(found[i] * 10, stages[i] * 9) << "stage " << i;
  }
}

// A whole game twice with the same seed and a budget of nodes: the same game.
TEST(SearchPlayer, SameSeedSameGame) {
  std::array<SelfPlayGame, 2> games;
  for (SelfPlayGame& game : games) {
    SearchPlayer search(Nodes(12), 1);
    SelfPlaySetup setup;
    setup.levels = {kSearchLevel, kExpert};
    setup.humanPlace[0] = &search;
    game = PlaySelfPlayGame(setup, 21);
  }
  ASSERT_TRUE(games[0].finished);
  EXPECT_EQ(games[0].totals, games[1].totals);
  EXPECT_EQ(games[0].hands, games[1].hands);
}

struct RuleMix {
  const char* name;
  RuleSettings rules;
};

std::vector<RuleMix> RuleMixes() {
  RuleSettings strict;
  strict.canastaRequired = true;
  strict.naturalPairForExisting = true;
  strict.redThreeFreezes = true;
  strict.bonusCountsForMeld = true;
  RuleSettings loose;
  loose.naturalPairRequired = false;
  loose.topCardCounts = false;
  loose.initiallyFrozen = false;
  loose.redThreeDrawsExtra = false;
  loose.cardsPerDraw = 2;
  return {{"default", RuleSettings{}}, {"hoyle", HoyleRules()}, {"strict", strict}, {"loose", loose}};
}

// Whole games against each level from either seat: no violation, and every
// turn of the search held to the rules the referee holds a computer level to.
TEST(SearchPlayer, PlaysByTheHumansRulesUnderEveryRuleMix) {
#ifdef MELDORA_SLOW_BUILD
  constexpr int kGames = 1;
#else
  constexpr int kGames = 2;
#endif
  for (const RuleMix& mix : RuleMixes()) {
    for (int level : {kBeginner, kExpert}) {
      for (int seat : {0, 1}) {
        SCOPED_TRACE(std::string(mix.name) + " against " + LevelName(level) + ", seat " + std::to_string(seat));
        WatchedSearch search(6);
        const SelfPlaySetup setup = SearchAgainst(level, search, mix.rules, seat);
        for (int game = 0; game < kGames; ++game) {
          const SelfPlayGame played = PlaySelfPlayGame(setup, 100 + static_cast<std::uint64_t>(game));
          std::string notes;
          for (const std::string& note : played.violations) notes += note + "\n";
          EXPECT_TRUE(played.finished) << notes;
          EXPECT_EQ(played.meldErrors, 0);
        }
        EXPECT_GT(search.turns, 0);
        for (const std::string& rule : search.brokenTables) ADD_FAILURE() << "the search " << rule;
      }
    }
  }
}

// The human saw the rest of the pile go into the computer's hand: those cards
// are known to be there until the computer lays or discards them.
TEST(KnownOpponentCards, TheRestOfATakenPileUntilItLeavesTheHand) {
  PositionTable t({.hand = "9S 9H 5D 6D 7D", .melds = "QS QH QD QS/1 QH/1 QD/1 QC", .pile = "4C 8D 9C"});
  PlayComputerTurn(t.g());
  const GameState& s = t.s();
  ASSERT_EQ(CountRank(s.opponentMelds, RankValueOf(ParseCardCode("9C"))), 3) << "the Beginner took the pile";
  int stillHeld = 0;
  for (const char* name : {"4C", "8D"})
    for (const Card& c : s.opponentHand) stillHeld += c.code == ParseCardCode(name) ? 1 : 0;
  EXPECT_EQ(s.knownOpponentCards.count, stillHeld);
  for (const Card& known : s.knownOpponentCards) {
    EXPECT_TRUE(known.code == ParseCardCode("4C") || known.code == ParseCardCode("8D")) << CardShortName(known.code);
    EXPECT_GE(CountRank(s.opponentHand, known.rank), 1);
  }
}

// Plays the human's place by following the hints as the driver gives them,
// and counts the hints whose clicks the game would not all take: a meld whose
// cards are not all laid when the clicks are over (the turn ended under
// them), a draw that drew nothing, a discard after which the turn goes on.
class HintFollower : public HumanPlacePlayer {
 public:
  void NewGame(std::uint64_t seed) override { seed_ = seed; }
  void PlayTurn(Game& g) override {
    for (int decisions = 0; !TurnOver(g.state) && decisions < 120; ++decisions) {
      const std::optional<Hint> hint = ComputeHint(g.state, Nodes(24), seed_++);
      ASSERT_TRUE(hint) << "no hint in a turn not over";
      const GameState before = g.state;
      PlayMove(g, hint->move);
      ++hints;
      if (!Finished(before, g.state, hint->move)) refused.push_back(hint->text);
    }
  }

  int hints = 0;
  std::vector<std::string> refused;

 private:
  static bool Finished(const GameState& before, const GameState& after, const SeatMove& move) {
    if (after.turnPhase == kPhaseHandOver) return true;
    int cards = move.kind == MoveKind::TakePile && !move.lays.empty() ? 1 : 0;
    for (const LayStep& step : move.lays) cards += step.naturals + step.wilds;
    const int laid = after.humanMelds.count - before.humanMelds.count;
    switch (move.kind) {
      case MoveKind::Draw:
        return after.hasDrawn || TurnOver(after);
      case MoveKind::TakePile:
        return after.discardPile.count < before.discardPile.count && laid >= cards;
      case MoveKind::Meld:
        return laid == cards;
      case MoveKind::Discard:
      case MoveKind::DiscardRedThree:
      case MoveKind::EndHand:
        return TurnOver(after);
      case MoveKind::DoneMelding:
        return false;  // a hint names the discard itself
    }
    return false;
  }
  std::uint64_t seed_ = 0;
};

TEST(Hint, EveryHintCanBeFollowedClickForClick) {
#ifdef MELDORA_SLOW_BUILD
  constexpr int kGames = 2;
#else
  constexpr int kGames = 8;
#endif
  HintFollower follower;
  for (const RuleMix& mix : RuleMixes()) {
    SCOPED_TRACE(mix.name);
    const SelfPlaySetup setup = SearchAgainst(kExpert, follower, mix.rules);
    for (int game = 0; game < kGames; ++game) {
      const SelfPlayGame played = PlaySelfPlayGame(setup, 7300 + static_cast<std::uint64_t>(game));
      EXPECT_TRUE(played.finished);
    }
  }
  EXPECT_GT(follower.hints, 1000);
  for (const std::string& text : follower.refused) ADD_FAILURE() << "refused: " << text;
}

// A hint asked for in the meld stage weighs the discards with the melds in
// one search: it spends its budget once, whatever it suggests.
TEST(Hint, OneSearchWithinItsBudget) {
  constexpr int kNodes = 60;
  int discards = 0;
  for (const Decision& d : SomeDecisions()) {
    if (d.doneMelding || StageOf(d.state, false) != TurnStage::Meld) continue;
    SearchPlayer player(Nodes(kNodes), 3);
    const std::optional<SeatMove> move = player.Suggest(d.state);
    ASSERT_TRUE(move);
    EXPECT_NE(move->kind, MoveKind::DoneMelding);
    discards += move->kind == MoveKind::Discard ? 1 : 0;
    EXPECT_LE(player.LastReport().playouts, kNodes + player.LastReport().candidates) << DescribeMove(d.state, *move);
  }
  EXPECT_GT(discards, 0);
}

// ---- Moves on hand-made tables -----------------------------------------------

std::vector<SeatMove> Candidates(Table& t, bool doneMelding = false) { return CandidateMoves(t.s(), doneMelding); }

bool Has(const std::vector<SeatMove>& moves, const SeatMove& move) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

TEST(CandidateMoves, TheDrawOffersTheStockThePileWithItsMatchAndNothingElse) {
  Table t;
  t.DealHand({.human = "KS KH QS QH QD", .pile = "KD"});
  const std::vector<SeatMove> moves = Candidates(t);
  ASSERT_FALSE(moves.empty());
  EXPECT_TRUE(Has(moves, {MoveKind::Draw, {}, 0}));
  // The frozen pile needs the natural pair, and the first meld the queens for its 50 points.
  EXPECT_TRUE(Has(moves, {MoveKind::TakePile, {{12, 2, 0}, {11, 3, 0}}, 0}));
  for (const SeatMove& m : moves) EXPECT_TRUE(m.kind == MoveKind::Draw || m.kind == MoveKind::TakePile);
}

// Every candidate, played, leaves a table from which the turn can end by the rules.
TEST(CandidateMoves, EveryMoveLeavesATableTheRulesAccept) {
  Table t;
  t.DealHand({.human = "KS KH KD 9S 9H JK 2C 5S 5H 5D", .pile = "7C", .next = "9D"});
  t.Run("draw");
  const std::vector<SeatMove> moves = Candidates(t);
  ASSERT_GT(moves.size(), 2u);
  for (const SeatMove& move : moves) {
    if (move.kind == MoveKind::DoneMelding) continue;
    Table copy;
    copy.s() = t.s();
    PlayMove(copy.game(), move);
    EXPECT_TRUE(MeldsValid(copy.s())) << DescribeMove(t.s(), move) << ": " << copy.s().discardRefusal;
    EXPECT_GE(HumanMeldPoints(copy.s(), false), copy.s().humanMinimumMeld) << DescribeMove(t.s(), move);
  }
}

TEST(CandidateMoves, APendingTakeIsFinishedBeforeAnythingElse) {
  Table t;
  t.DealHand({.human = "KS KH QS QH QD 5C", .pile = "KD"});
  t.Run("take");
  ASSERT_TRUE(t.s().topCardPending);
  const std::vector<SeatMove> moves = Candidates(t);
  ASSERT_FALSE(moves.empty());
  for (const SeatMove& move : moves) {
    ASSERT_EQ(move.kind, MoveKind::Meld);
    Table copy;
    copy.s() = t.s();
    PlayMove(copy.game(), move);
    EXPECT_FALSE(copy.s().topCardPending) << DescribeMove(t.s(), move);
  }
}

// A take of the pile begun by hand: after a click or two the rest of the take is still
// offered, from the cards the top card's column lacks now, and the hint names it.
TEST(CandidateMoves, ATakeOfThePileBegunByHandIsFinished) {
  struct Case {
    const char* name;
    const char* laid;
    SeatMove finish;
  };
  const Case cases[] = {
      {"OneNineLaid", "meld 9S", {MoveKind::Meld, {{8, 1, 0}, {12, 3, 0}}, 0}},
      {"BothNinesLaid", "meld 9S\nmeld 9H", {MoveKind::Meld, {{12, 3, 0}}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    t.DealHand({.human = "9S 9H KS KH KC", .pile = "9C"});
    t.Run("take");
    t.Run(c.laid);
    ASSERT_TRUE(t.s().topCardPending);
    const std::vector<SeatMove> moves = Candidates(t);
    EXPECT_TRUE(Has(moves, c.finish));
    for (const SeatMove& move : moves) {
      Table copy;
      copy.s() = t.s();
      PlayMove(copy.game(), move);
      EXPECT_FALSE(copy.s().topCardPending) << DescribeMove(t.s(), move);
    }
    const std::optional<Hint> hint = ComputeHint(t.s(), Nodes(30), 1);
    ASSERT_TRUE(hint) << "no move to suggest";
    EXPECT_EQ(hint->move.kind, MoveKind::Meld) << hint->text;
  }
}

// The outline shows what the words say: every card a meld lays from the hand, the meld a wild
// card goes to; the first click comes first.
TEST(DescribeMove, TheOutlineHoldsWhatTheWordsName) {
  Table t;
  t.DealHand({.human = "9S 9H KS KH KC", .pile = "9C"});
  t.Run("take\nmeld 9S");
  const GameState& s = t.s();
  const auto ranks = [&](const std::vector<ClickTarget>& outline) {
    std::vector<int> found;
    for (const ClickTarget& target : outline) {
      EXPECT_EQ(target.place, ClickTarget::Place::Hand);
      found.push_back(s.humanHand.cards[target.index].rank);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const SeatMove finish{MoveKind::Meld, {{8, 1, 0}, {12, 3, 0}}, 0};
  EXPECT_EQ(DescribeMove(s, finish), "Add the nine to your nines, then meld the three kings");
  const std::vector<ClickTarget> outline = OutlineOf(s, finish);
  EXPECT_EQ(ranks(outline), (std::vector<int>{8, 12, 12, 12}));
  ASSERT_FALSE(outline.empty());
  EXPECT_EQ(outline.front().index, TargetOf(s, finish).index);

  const SeatMove draw{MoveKind::Draw, {}, 0};
  EXPECT_EQ(OutlineOf(s, draw).size(), 1u);
  EXPECT_EQ(OutlineOf(s, draw).front().place, TargetOf(s, draw).place);

  Table laid;
  laid.DealHand({.human = "KS KH KD JK 9S", .pile = "4C", .next = "4H"});
  laid.Run("draw\nmeld KS\nmeld KH\nmeld KD");
  const SeatMove wild{MoveKind::Meld, {{12, 0, 1}}, 0};
  EXPECT_EQ(DescribeMove(laid.s(), wild), "Add a wild card to your kings");
  const std::vector<ClickTarget> onMeld = OutlineOf(laid.s(), wild);
  ASSERT_EQ(onMeld.size(), 1u);
  EXPECT_EQ(onMeld[0].place, ClickTarget::Place::Melds);
  EXPECT_EQ(laid.s().humanMelds.cards[onMeld[0].index].rank, 12);
}

TEST(DescribeMove, NamesTheMoveAndWhereToClick) {
  Table t;
  t.DealHand({.human = "KS KH KD 7D 9S", .pile = "KC", .next = "4H"});
  t.Run("draw");
  const GameState& s = t.s();
  struct Case {
    SeatMove move;
    const char* text;
    ClickTarget::Place place;
  };
  const Case cases[] = {
      {{MoveKind::Draw, {}, 0}, "Draw from the stock", ClickTarget::Place::Stock},
      {{MoveKind::TakePile, {{12, 2, 0}}, 0}, "Take the discard pile", ClickTarget::Place::DiscardPile},
      {{MoveKind::EndHand, {}, 0}, "End the hand", ClickTarget::Place::EndHandButton},
      {{MoveKind::Meld, {{12, 3, 0}}, 0}, "Meld the three kings", ClickTarget::Place::Hand},
      {{MoveKind::Meld, {{12, 2, 1}}, 0}, "Meld two kings and a wild card", ClickTarget::Place::Hand},
      {{MoveKind::Meld, {{12, 3, 0}, {8, 3, 0}}, 0}, "Meld the three kings, then meld the three nines",
       ClickTarget::Place::Hand},
      {{MoveKind::Discard, {}, ParseCardCode("7D")}, "Discard 7\u2666", ClickTarget::Place::Hand},
      {{MoveKind::Discard, {}, kJoker}, "Discard a joker", ClickTarget::Place::Hand},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeMove(s, c.move), c.text);
    EXPECT_EQ(TargetOf(s, c.move).place, c.place) << c.text;
  }
  // The card outlined is the one the words name.
  const ClickTarget seven = TargetOf(s, {MoveKind::Discard, {}, ParseCardCode("7D")});
  EXPECT_EQ(s.humanHand.cards[seven.index].code, ParseCardCode("7D"));
  const ClickTarget king = TargetOf(s, {MoveKind::Meld, {{12, 3, 0}}, 0});
  EXPECT_EQ(s.humanHand.cards[king.index].rank, 12);

  // Laid kings: adding to them names the meld, and the click goes to the meld.
  t.Run("meld KS\nmeld KH\nmeld KD");
  EXPECT_EQ(DescribeMove(t.s(), {MoveKind::Meld, {{12, 0, 1}}, 0}), "Add a wild card to your kings");
  EXPECT_EQ(TargetOf(t.s(), {MoveKind::Meld, {{12, 0, 1}}, 0}).place, ClickTarget::Place::Melds);
  EXPECT_EQ(DescribeMove(t.s(), {MoveKind::Meld, {{12, 1, 0}}, 0}), "Add the king to your kings");
}

// ---- Hints ---------------------------------------------------------------------

TEST(Hint, OnlyOnTheHumansTurnAndOnlyForTheTableItWasAskedFor) {
  Table t;
  t.DealHand({.human = "KS KH QS QH QD", .pile = "KD"});
  const GameState asked = t.s();
  const std::optional<Hint> hint = ComputeHint(t.s(), Nodes(30), 1);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text, DescribeMove(t.s(), hint->move));
  EXPECT_TRUE(HintStillFits(asked, t.s()));
  t.Run("option aggression=10");
  EXPECT_TRUE(HintStillFits(asked, t.s())) << "an option is not a move";
  t.Run("draw");
  EXPECT_FALSE(HintStillFits(asked, t.s()));

  Table waiting;
  waiting.DealHand({.humanFirst = false});
  ASSERT_TRUE(waiting.s().opponentsTurn) << "the scripted opponent has not moved";
  EXPECT_FALSE(ComputeHint(waiting.s(), Nodes(30), 1));
}

}  // namespace
}  // namespace meldora::testing
