// Game > Review Hand: the player's decisions of the hand weighed off the GUI
// thread, on copies; the chart and the list fill in, and the review stops
// when cancelled or closed.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "app/dialogs/review_window.h"
#include "app/dialogs/score_windows.h"
#include "app/hint_control.h"
#include "core/players/search/search_player.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

constexpr int kWaitMs = 60000;

// Where every card lies and whose turn it is: the review must leave it so.
std::array<int, 8> Lie(const GameState& s) {
  return {s.stock.count, s.discardPile.count, s.humanHand.count,  s.humanMelds.count,
          s.opponentHand.count, s.opponentMelds.count, s.turnPhase, s.opponentsTurn ? 1 : 0};
}

class ReviewTest : public WindowTest {
 protected:
  // Two turns of the player, each a draw, done melding and a discard: six
  // decisions.
  void PlayTwoTurns() {
    StartWindow();
    Deal({}, {"KS", "KH", "QH", "QD", "9C"}, "KD", {"7H"});
    EXPECT_FALSE(window->actions().reviewHand->isEnabled()) << "nothing to review before the first decision";
    for (const char* discard : {"9C", "4S"}) {
      Click(Qt::LeftButton, StockPoint());
      ASSERT_EQ(s().turnPhase, kPhaseMeld);
      const int held = HandCount(discard);
      Click(Qt::RightButton, HandCardPoint(IndexOf(discard)));
      ASSERT_EQ(HandCount(discard), held - 1) << discard;
      ASSERT_FALSE(s().opponentsTurn) << "the computer's turn runs to its end inside the discard";
    }
    ASSERT_TRUE(window->actions().reviewHand->isEnabled());
  }

  // The hand ends when the player next acts: the stock is gone.
  void ExhaustTheStock() {
    s().stock.count = 0;
    s().stockExhausted = true;
    window->RunEngine([](Game& g) { SetPhase(g, kPhaseDraw); });
  }
  void PlayTwoTurnsToTheLastCard() {
    PlayTwoTurns();
    ExhaustTheStock();
  }
  void DealToTheLastCard() {
    StartWindow();
    Deal({}, {"KS", "KH", "QH", "QD", "9C"}, "KD");
    ExhaustTheStock();
  }
  void ClickEndHand() { window->table()->EndHandButton()->click(); }
  // As a network peer ends it at the used-up stock, before the player acted.
  void OtherSeatEndsTheHand() {
    window->RunEngine([](Game& g) { ApplyPeerCommand(g, TokenWord(PeerToken::HandOver), {}); });
  }

  // Seven queens, five kings with the one drawn, four aces, melded in that
  // order: the last ace goes out.
  static constexpr std::array kGoingOut{"QS", "QH", "QD", "QC", "QS", "QH", "QD", "KS",
                                        "KH", "KD", "KC", "KS", "AS", "AH", "AD", "AC"};
  void DealTheGoingOutHand() {
    StartWindow();
    Deal({"4C", "4C", "5C", "5C", "6C", "6C", "8C", "8C", "10C", "10C", "JC", "JC", "4D", "5D", "6D"},
         {"QS", "QH", "QD", "QC", "QS", "QH", "QD", "KS", "KH", "KD", "KC", "AS", "AH", "AD", "AC"}, "9C", {"KS"});
    Click(Qt::LeftButton, StockPoint());
    ASSERT_EQ(s().humanHand.count, 16);
  }
  void MeldEveryCard() {
    for (const char* card : kGoingOut) {
      if (s().turnPhase == kPhaseHandOver) break;
      ASSERT_GE(IndexOf(card), 0) << card;
      Click(Qt::LeftButton, HandCardPoint(IndexOf(card)));
    }
  }

  // The computer holds a canasta of kings, four queens and four jacks: after
  // the player's discard it draws and goes out at once.
  void DealTheComputerAConcealedHand() {
    StartWindow();
    Deal({"KS", "KH", "KD", "KC", "KS", "KH", "KD", "QS", "QH", "QD", "QC", "JS", "JH", "JD", "JC"},
         {"4S", "5S", "6S", "7S", "8S", "9S", "10S", "4C", "5C", "6C", "7C", "8C", "9C", "10C", "4D"}, "7H",
         {"6H", "9H"});
  }
  void DrawAndDiscard() {
    Click(Qt::LeftButton, StockPoint());
    Click(Qt::RightButton, HandCardPoint(IndexOf("4S")));
  }

  int IndexOf(const std::string& shortName) {
    for (int i = 0; i < s().humanHand.count; ++i)
      if (s().humanHand.cards[i].code == ParseCardCode(shortName)) return i;
    return -1;
  }

  // Opens the review with this budget per decision and runs `inside` while it
  // is open; returns how long the window stayed.
  qint64 Review(int nodes, const std::function<void(ReviewWindow&)>& inside) {
    window->hint().budget() = SearchBudget{nodes, 0};
    OnNextDialog<ReviewWindow>([&](ReviewWindow& review) { inside(review); }, QDialog::Accepted);
    QElapsedTimer open;
    open.start();
    window->actions().reviewHand->trigger();
    return open.elapsed();
  }
};

TEST_F(ReviewTest, EveryDecisionGetsARowAPointAndAVerdictAndTheGameStaysAsItLay) {
  ASSERT_NO_FATAL_FAILURE(PlayTwoTurns());
  const std::array<int, 8> before = Lie(s());
  constexpr int kDecisions = 6;
  Review(40, [&](ReviewWindow& review) {
    QTRY_VERIFY_WITH_TIMEOUT(!review.Working(), kWaitMs);
    auto* list = review.findChild<QTreeWidget*>("lvDecisions");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), kDecisions);
    for (int i = 0; i < kDecisions; ++i) {
      const QTreeWidgetItem* row = list->topLevelItem(i);
      SCOPED_TRACE(i);
      EXPECT_EQ(row->text(0), QString::number(i + 1));
      EXPECT_FALSE(row->text(1).isEmpty()) << "what was played";
      EXPECT_FALSE(row->text(2).isEmpty()) << "what the search preferred";
      EXPECT_TRUE(row->text(3).endsWith('%') && row->text(4).endsWith('%'));
      EXPECT_TRUE(QStringList({"OK", "Mistake", "Blunder"}).contains(row->text(5))) << row->text(5).toStdString();
    }
    EXPECT_EQ(list->topLevelItem(2)->text(1), QString("Discard 9♣"));
    EXPECT_EQ(review.findChild<ChanceChart*>("chart")->Points(), kDecisions);
    EXPECT_EQ(review.findChild<QProgressBar*>("pbReview")->value(), kDecisions);
    EXPECT_FALSE(review.findChild<QPushButton*>("bnCancel")->isEnabled());
    // Stepping through the decisions paints each position with its moved cards.
    for (int i = 0; i < kDecisions; ++i) {
      list->setCurrentItem(list->topLevelItem(i));
      EXPECT_FALSE(review.grab().isNull());
    }
  });
  EXPECT_EQ(Lie(s()), before) << "the review changed the game";
}

// At the end of the hand the scoring window offers the review of it, whole:
// it opens inside the action that ended the hand, and that action is the
// review's last decision. After a hand with no decision of the player's
// there is nothing to offer.
struct HandEndCase {
  const char* name;
  std::function<void()> play;     // the hand up to its last action
  std::function<void()> endHand;  // the action the scoring window opens in
  int rows;                       // -1: no review offered
  std::string last;               // what the last decision played
};

TEST_F(ReviewTest, TheScoringWindowOpensTheReviewOfTheWholeHand) {
  const HandEndCase cases[] = {
      {"two turns, then End Hand", [this] { PlayTwoTurnsToTheLastCard(); }, [this] { ClickEndHand(); }, 7,
       "End the hand"},
      {"the other seat ends it first", [this] { DealToTheLastCard(); }, [this] { OtherSeatEndsTheHand(); }, -1, ""},
      {"going out by melding", [this] { DealTheGoingOutHand(); }, [this] { MeldEveryCard(); }, 4,
       "Meld the four aces"},
      {"the discard before the computer went out", [this] { DealTheComputerAConcealedHand(); },
       [this] { DrawAndDiscard(); }, 3, "Discard 4♠"},
  };
  for (const HandEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(c.play());
    window->hint().budget() = SearchBudget{40, 0};
    bool scored = false;
    bool offered = false;
    int rows = -1;
    std::string last;
    OnNextDialog<ScoringWindow>([&](ScoringWindow& scoring) {
      scored = true;
      auto* review = scoring.findChild<QPushButton*>("bnReview");
      ASSERT_NE(review, nullptr);
      offered = review->isEnabled();
      if (!offered) return;
      OnNextDialog<ReviewWindow>([&](ReviewWindow& open) {
        QTRY_VERIFY_WITH_TIMEOUT(!open.Working(), kWaitMs);
        auto* list = open.findChild<QTreeWidget*>("lvDecisions");
        rows = list->topLevelItemCount();
        if (rows > 0) last = list->topLevelItem(rows - 1)->text(1).toStdString();
      });
      review->click();
    });
    ASSERT_NO_FATAL_FAILURE(c.endHand());
    EXPECT_TRUE(scored) << "the hand did not end";
    EXPECT_EQ(offered, c.rows > 0);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(last, c.last);
    window.reset();
  }
}

// A loaded game is another hand, whatever the number the running one had.
TEST_F(ReviewTest, LoadingAGameForgetsTheDecisionsBeforeIt) {
  ASSERT_NO_FATAL_FAILURE(PlayTwoTurns());
  const std::filesystem::path file = folders->root() / "saved.mel";
  ChooseFile(file);
  window->actions().save->trigger();
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_TRUE(window->actions().reviewHand->isEnabled());
  ChooseFile(file);
  window->actions().load->trigger();
  EXPECT_FALSE(window->actions().reviewHand->isEnabled());
}

// A budget no test waits for: only a stopped review lets the window go at once.
TEST_F(ReviewTest, CancelAndCloseStopTheReview) {
  ASSERT_NO_FATAL_FAILURE(PlayTwoTurns());
  constexpr int kEndless = 50'000'000;
  constexpr qint64 kPromptlyMs = 15000;
  std::string state;
  int rows = -1;
  const qint64 cancelled = Review(kEndless, [&](ReviewWindow& review) {
    ASSERT_TRUE(review.Working());
    review.findChild<QPushButton*>("bnCancel")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!review.Working(), kPromptlyMs);
    state = review.findChild<QLabel*>("lbState")->text().toStdString();
    rows = review.findChild<QTreeWidget*>("lvDecisions")->topLevelItemCount();
  });
  EXPECT_LT(cancelled, kPromptlyMs);
  EXPECT_EQ(state, "Review cancelled.");
  EXPECT_LT(rows, 6);

  const qint64 closed = Review(kEndless, [](ReviewWindow& review) {
    ASSERT_TRUE(review.Working());
    review.close();
  });
  EXPECT_LT(closed, kPromptlyMs) << "closing the window left the review running";
}

}  // namespace

}  // namespace meldora::testing
