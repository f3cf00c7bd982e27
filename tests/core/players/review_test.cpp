// The hand review: which decisions of the human's seat are kept, that the
// review reads only what the seat saw, and what its verdicts and budget mean.
#include "core/players/search/review.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/input/input.h"
#include "position.h"
#include "table_fixture.h"

namespace meldora {

// Moves as a failure shows them.
void PrintTo(const SeatMove& move, std::ostream* out) {
  *out << "kind " << static_cast<int>(move.kind) << " card " << move.card;
  // Each lay prints as [column:naturals+wilds], so a failed comparison shows every step of a meld.
  for (const LayStep& step : move.lays) *out << " [" << step.column << ":" << step.naturals << "+" << step.wilds << "]";
}

namespace testing {
namespace {

// Ranks run on from kRankFour, so fives are one above it and nines five above.
constexpr int kFives = kRankFour + 1;
constexpr int kKings = kRankKing;
constexpr int kAces = kRankAce;
constexpr int kNines = kRankFour + 5;

// The human's hand in every case: two melds' worth, a pair of kings.
const Table::Deal kDeal{"6S 6H 6D 8S 8H 10S 10H 10D JS JH JC 4S 4C 4D QD", "AS AH AD 5D 5C 5H KS KC 7S 9H JD QS QC 4H 8D", "KH", "9C"};

// A table dealt with kDeal whose human seat's decisions are recorded.
struct RecordedTable {
  // The record is attached before the deal, so it watches the hand from its start.
  explicit RecordedTable(const Table::Deal& deal = kDeal, std::uint64_t seed = 1) : table(seed) {
    table.game().watch = &record;
    table.DealHand(deal);
  }
  Table table;
  HandRecord record;
};

// A move made only of lays carries card 0.
SeatMove Lays(MoveKind kind, std::vector<LayStep> lays) { return {kind, std::move(lays), 0}; }

struct RecordCase {
  const char* name;
  const char* script;
  std::vector<SeatMove> moves;
};

class Recording : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Recording, KeepsTheSeatsDecisionsAsTheSearchWeighsThem) {
  RecordedTable t;
  t.table.Run(GetParam().script);
  std::vector<SeatMove> played;
  for (const SeatDecision& d : t.record.decisions()) played.push_back(d.played);
  EXPECT_EQ(played, GetParam().moves);
  // Each decision was taken at the stage of the turn its move belongs to.
  for (const SeatDecision& d : t.record.decisions()) {
    // A decision belongs to the draw stage exactly when its move draws or takes the pile; any
    // other move must come after the draw.
    const TurnStage stage = StageOf(d.view, d.doneMelding);
    const bool drawing = d.played.kind == MoveKind::Draw || d.played.kind == MoveKind::TakePile;
    EXPECT_EQ(stage == TurnStage::Draw, drawing) << DescribeMove(d.view, d.played);
  }
}

const SeatMove kDraw{MoveKind::Draw, {}, 0};
const SeatMove kDone{MoveKind::DoneMelding, {}, 0};
const SeatMove kDiscardSeven{MoveKind::Discard, {}, ParseCardCode("7S")};

// Before the meld minimum is met, melds gather into one decision with their steps in laying order;
// after it each meld is its own decision. Each case expects a DoneMelding decision between the
// last meld and the discard; undone melds and a take taken back leave no trace, and clicks the
// game refuses (melding or discarding before drawing, a second draw) add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Recording,
    ::testing::Values(
        RecordCase{"DrawMeldDiscard", "draw\nmeld AS\nmeld AH\nmeld AD\ndiscard 7S",
                   {kDraw, Lays(MoveKind::Meld, {{kAces, 3, 0}}), kDone, kDiscardSeven}},
        RecordCase{"EachMeldOnceTheMinimumIsMet", "draw\nmeld AS\nmeld AH\nmeld AD\nmeld 5D\nmeld 5C\nmeld 5H\ndiscard 7S",
                   {kDraw, Lays(MoveKind::Meld, {{kAces, 3, 0}}), Lays(MoveKind::Meld, {{kFives, 3, 0}}), kDone,
                    kDiscardSeven}},
        RecordCase{"AFirstMeldIsOneDecision", "draw\nmeld 5D\nmeld 5C\nmeld 5H\nmeld AS\nmeld AH\nmeld AD\ndiscard 7S",
                   {kDraw, Lays(MoveKind::Meld, {{kFives, 3, 0}, {kAces, 3, 0}}), kDone, kDiscardSeven}},
        RecordCase{"UndoneMeldsAreForgotten", "draw\nmeld AS\nmeld AH\nmeld AD\nmeld 5D\nmeld 5C\nmeld 5H\nundo\nundo\nundo\ndiscard 7S",
                   {kDraw, Lays(MoveKind::Meld, {{kAces, 3, 0}}), kDone, kDiscardSeven}},
        RecordCase{"RefusedClicksAreNoDecisions", "meld AS\ndiscard 7S\ndraw\ndraw\ndiscard 7S",
                   {kDraw, kDone, kDiscardSeven}},
        RecordCase{"ATakeTakenBackIsForgotten", "take\nmeld KS\ntake\ndraw\ndiscard 7S", {kDraw, kDone, kDiscardSeven}},
        RecordCase{"CardsUndoneDuringATakeAreForgotten",
                   "take\nmeld KS\nundo\nmeld KS\nmeld KC\nmeld AS\nmeld AH\nmeld AD\ndiscard 7S",
                   {Lays(MoveKind::TakePile, {{kKings, 2, 0}, {kAces, 3, 0}}), kDone, kDiscardSeven}},
        RecordCase{"CardsLaidToTakeThePileBelongToTheTake", "take\nmeld KS\nmeld KC\nmeld AS\nmeld AH\nmeld AD\ndiscard 7S",
                   {Lays(MoveKind::TakePile, {{kKings, 2, 0}, {kAces, 3, 0}}), kDone, kDiscardSeven}}),
    [](const ::testing::TestParamInfo<RecordCase>& c) { return std::string(c.param.name); });

TEST(Recording, AutoplayIsRecordedLikeAPerson) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    Table table(seed);
    HandRecord record;
    table.game().watch = &record;
    // The human seat plays itself at expert level through one whole hand, its decisions reaching
    // the record as a person's clicks would.
    table.Run("opponent expert\noption delayMs=0\nautoplay expert\ndeal first=human\nplay-until hand-over");
    ASSERT_FALSE(record.decisions().empty()) << "seed " << seed;
    int turns = 0;
    for (const SeatDecision& d : record.decisions()) {
      const MoveKind kind = d.played.kind;
      // EndHand counts as a drawing move here, so turns counts the turns the seat began.
      const bool drawing = kind == MoveKind::Draw || kind == MoveKind::TakePile || kind == MoveKind::EndHand;
      turns += drawing ? 1 : 0;
      EXPECT_EQ(StageOf(d.view, d.doneMelding) == TurnStage::Draw, drawing) << "seed " << seed;
      // Only a discard, of a red three or otherwise, is decided after melding is done.
      EXPECT_EQ(d.doneMelding, kind == MoveKind::Discard || kind == MoveKind::DiscardRedThree) << "seed " << seed;
    }
    // The first decision belongs to the hand just played: when the phase is not hand-over the
    // serial has moved one further, so one is taken off.
    EXPECT_EQ(record.decisions().front().view.handSerial, table.s().handSerial - (table.s().turnPhase == kPhaseHandOver ? 0 : 1))
        << "seed " << seed;
    EXPECT_GT(turns, 0) << "seed " << seed;
  }
}

// ---- The action that ends the hand ----------------------------------------

// The record as the scoring window finds it: that window opens inside the
// action that ended the hand and offers the review from there.
class ScoringHost : public Host {
 public:
  explicit ScoringHost(const HandRecord& record) : record_(record) {}
  // Copies the decisions at the moment the scoring window opens, which is still inside the click
  // that ended the hand.
  void ShowScoring(const HandResultView&) override { atScoring.push_back(record_.decisions()); }
  std::vector<std::vector<SeatDecision>> atScoring;

 private:
  const HandRecord& record_;
};

std::vector<SeatMove> Moves(const std::vector<SeatDecision>& decisions) {
  std::vector<SeatMove> moves;
  for (const SeatDecision& d : decisions) moves.push_back(d.played);
  return moves;
}

// A click of the seat's on the table, in the driver's words: "draw",
// "meld CARD" (with shift: the card's whole rank), "discard CARD".
void Click(Game& g, const std::string& line) {
  GameState& s = g.state;
  const std::vector<std::string> w = Words(line);
  // A draw is a left click one pixel inside the stock.
  if (w[0] == "draw") {
    MouseUp(g, MouseButton::Left, s.geometry.leftMargin + 1, s.geometry.stockY + 1, {});
    return;
  }
  // The card clicked is the one LastOfCode finds for that code; a negative index is a fatal
  // failure, which leaves the function at once.
  const int i = LastOfCode(s.humanHand, ParseCardCode(w[1]));
  ASSERT_GE(i, 0) << line;
  const Card card = s.humanHand.cards[i];
  const bool meld = w[0] == "meld";
  // Melding is a shifted left click, laying the card's whole rank; discarding is a right click.
  MouseUp(g, meld ? MouseButton::Left : MouseButton::Right, card.x + 1, card.y + 1, {.shift = meld});
}

struct HandEndCase {
  const char* name;
  Position position;  // the opponent is the Beginner
  std::vector<std::string> clicks;
  WentOut wentOut;
  std::vector<SeatMove> moves;
};

void PrintTo(const HandEndCase& c, std::ostream* out) { *out << c.name; }

class HandEnd : public ::testing::TestWithParam<HandEndCase> {};

TEST_P(HandEnd, TheLastDecisionIsKeptBeforeTheScoringShows) {
  const HandEndCase& c = GetParam();
  PositionTable table(c.position);
  HandRecord record;
  ScoringHost host(record);
  // A fresh Game with the scoring host gets a copy of the laid-out state and the table's stub
  // generator, so ShowScoring sees this record.
  Game g(host, table.random, PlayComputerTurn);
  g.state = table.s();
  g.watch = &record;
  // A fatal failure inside Click only leaves Click, so it is stopped here as well.
  for (const std::string& click : c.clicks) ASSERT_NO_FATAL_FAILURE(Click(g, click));
  ASSERT_EQ(host.atScoring.size(), 1u) << "the hand did not end";
  EXPECT_EQ(g.state.wentOut, c.wentOut);
  EXPECT_EQ(Moves(host.atScoring[0]), c.moves);
  // After the last click returns, the record must hold the same moves as at scoring time, with
  // nothing added.
  EXPECT_EQ(Moves(record.decisions()), c.moves) << "the action was kept again when it returned";
  // Each decision with the game as the seat saw it before its move.
  for (const SeatDecision& d : host.atScoring[0]) {
    EXPECT_NE(d.view.turnPhase, kPhaseHandOver);
    EXPECT_GT(d.view.humanHand.count, 0);
  }
}

// The human has a canasta of seven kings and the frozen pile shows 4C; drawing 9C and melding the
// nines by rank lays 9S 9H 9C as three naturals, leaving 6D to discard.
const Position kKingsCanasta{.hand = "5C 6C 8C",
                             .humanHand = "9S 9H 6D",
                             .humanFiller = 0,
                             .humanMelds = "KS KH KD KC KS/1 KH/1 KD/1",
                             .pile = "4C",
                             .next = "9C",
                             .frozen = true};
// Returns a copy of the position with the human's hand replaced, here to drop 6D so that melding
// the nines empties the hand.
Position Holding(Position p, const char* humanHand) {
  p.humanHand = humanHand;
  return p;
}
const SeatMove kNinesLaid{MoveKind::Meld, {{kNines, 3, 0}}, 0};
const SeatMove kDiscardSix{MoveKind::Discard, {}, ParseCardCode("6D")};

// In the last case the human draws 5S and discards 6D; the computer, holding a canasta of queens,
// has 7D to draw next and the hand must end with it going out, while the record keeps only the
// human's three decisions.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandEnd,
    ::testing::Values(
        HandEndCase{"GoingOutByMelding", Holding(kKingsCanasta, "9S 9H"), {"draw", "meld 9S"}, WentOut::Human,
                    {kDraw, kNinesLaid}},
        HandEndCase{"GoingOutWithTheDiscard", kKingsCanasta, {"draw", "meld 9S", "discard 6D"}, WentOut::Human,
                    {kDraw, kNinesLaid, kDone, kDiscardSix}},
        HandEndCase{"TheDiscardBeforeTheOpponentWentOut",
                    {.hand = "7C 7H 8C",
                     .melds = "QS QH QD QS/1 QH/1 QD/1 QC",
                     .humanHand = "9S 9H 6D",
                     .humanFiller = 0,
                     .pile = "4C",
                     .next = "5S 7D",
                     .frozen = true},
                    {"draw", "discard 6D"},
                    WentOut::Opponent,
                    {kDraw, kDone, kDiscardSix}}),
    [](const ::testing::TestParamInfo<HandEndCase>& c) { return std::string(c.param.name); });

TEST(Verdicts, ThresholdsOfTheLossOfChance) {
  struct Case {
    double chance, best;
    Verdict verdict;
  };
  // The loss is best minus chance: a chance above the best is no loss, 0.049 stays Ok, a loss
  // equal to kMistakeLoss is a Mistake and 0.149 still is, and a loss of kBlunderLoss or of 0.8 is
  // a Blunder.
  for (const Case& c : {Case{0.5, 0.5, Verdict::Ok}, Case{0.6, 0.5, Verdict::Ok}, Case{0.5, 0.549, Verdict::Ok},
                        Case{0.5, 0.5 + kMistakeLoss, Verdict::Mistake}, Case{0.5, 0.649, Verdict::Mistake},
                        Case{0.5, 0.5 + kBlunderLoss, Verdict::Blunder}, Case{0.1, 0.9, Verdict::Blunder}})
    EXPECT_EQ(VerdictOf(c.chance, c.best), c.verdict) << c.chance << " against " << c.best;
}

// Four decisions: the draw, the meld of three aces, done melding and the discard of 7S.
constexpr const char* kTurn = "draw\nmeld AS\nmeld AH\nmeld AD\ndiscard 7S";

// Reviews with a budget of 40 nodes and seed 7, counting progress calls when asked and checking
// that done never exceeds total.
std::vector<DecisionReview> Review(const HandRecord& record, const std::atomic<bool>* cancel = nullptr,
                                   int* progressCalls = nullptr) {
  ReviewSettings settings;
  settings.nodes = 40;
  settings.seed = 7;
  settings.cancel = cancel;
  return ReviewHand(record.decisions(), settings, [&](int done, int total, const DecisionReview&) {
    if (progressCalls) ++*progressCalls;
    EXPECT_LE(done, total);
  });
}

// Only the hidden cards differ: the opponent's hand and the stock below the card drawn.
TEST(Review, ReadsOnlyWhatTheSeatSaw) {
  const Table::Deal& first = kDeal;
  Table::Deal other = kDeal;
  // Only the opponent's hand changes; the seat's own hand and the other dealt cards stay as in
  // kDeal.
  other.opponent = "JK 2C 2D 6C 6C/1 8C 8C/1 10C 10C/1 QH QH/1 QD/1 4S/1 4C/1 4D/1";
  RecordedTable a(first);
  RecordedTable b(other);
  // Checks that the change reached the dealt hand, so equal reviews cannot come from equal tables.
  ASSERT_NE(a.table.s().opponentHand.cards[0].code, b.table.s().opponentHand.cards[0].code);
  a.table.Run(kTurn);
  b.table.Run(kTurn);
  const std::vector<DecisionReview> ra = Review(a.record);
  const std::vector<DecisionReview> rb = Review(b.record);
  ASSERT_EQ(ra.size(), 4u);
  ASSERT_EQ(ra.size(), rb.size());
  // Played moves, best moves and both chances must all match, so nothing hidden from the seat
  // entered the review.
  for (size_t i = 0; i < ra.size(); ++i) {
    EXPECT_EQ(ra[i].played, rb[i].played) << i;
    EXPECT_EQ(ra[i].best, rb[i].best) << i;
    EXPECT_EQ(ra[i].chance, rb[i].chance) << i;
    EXPECT_EQ(ra[i].bestChance, rb[i].bestChance) << i;
  }
}

TEST(Review, SameBudgetAndSeedSameReviewAndTheGameUntouched) {
  RecordedTable t;
  t.table.Run(kTurn);
  const GameState before = t.table.s();
  int calls = 0;
  const std::vector<DecisionReview> first = Review(t.record, nullptr, &calls);
  const std::vector<DecisionReview> second = Review(t.record);
  // One progress call per recorded decision.
  EXPECT_EQ(calls, 4);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].best, second[i].best);
    EXPECT_EQ(first[i].chance, second[i].chance);
    EXPECT_EQ(first[i].bestChance, second[i].bestChance);
    EXPECT_GE(first[i].chance, 0.0);
    EXPECT_LE(first[i].chance, 1.0);
    // The same move played gives the same chance: one measure.
    if (first[i].best == first[i].played) {
      EXPECT_EQ(first[i].chance, first[i].bestChance);
    }
  }
  // The review must leave the table as it was; the sizes of the hand and the stock are compared.
  EXPECT_EQ(t.table.s().humanHand.count, before.humanHand.count);
  EXPECT_EQ(t.table.s().stock.count, before.stock.count);
}

TEST(Review, StopsWhenCancelled) {
  RecordedTable t;
  t.table.Run(kTurn);
  // Cancelled before starting: no decision is reviewed and progress is never reported.
  const std::atomic<bool> cancel{true};
  int calls = 0;
  EXPECT_TRUE(Review(t.record, &cancel, &calls).empty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace testing
}  // namespace meldora
