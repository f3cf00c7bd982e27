// The "Hint" command in the window: worked out off the GUI thread, shown as
// an outline and in words, never played, and dropped once the game moves on.
#include <QAction>
#include <QApplication>
#include <QStatusTipEvent>
#include <QTest>

#include "app/hint_control.h"
#include "app/table/status_panels.h"
#include "core/players/search/hint.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

constexpr int kWaitMs = 20000;

// The cards of every pile and the turn, for telling that nothing moved.
std::string Snapshot(const GameState& s) {
  std::string text;
  for (const CardPile* pile : {&s.stock, &s.discardPile, &s.humanHand, &s.opponentHand, &s.humanMelds, &s.opponentMelds}) {
    for (const Card& c : *pile) text += CardShortName(c.code) + '/' + std::to_string(c.deck) + ' ';
    text += "| ";
  }
  return text + std::to_string(s.turnPhase) + (s.opponentsTurn ? " opponent" : " human") +
         std::to_string(s.humanTotal) + ',' + std::to_string(s.opponentTotal);
}

class HintTest : public WindowTest {
 protected:
  void StartWithHand() {
    StartWindow();
    window->hint().budget() = SearchBudget{40, 0};
    Deal({}, {"KS", "KH", "QS", "QH", "QD", "9C", "JK"}, "KD", {"7H"});
  }
  void AskAndWait() {
    window->actions().hint->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window->hint().Working(), kWaitMs);
  }
};

TEST_F(HintTest, OutlinesTheClickAndNamesTheMoveWithoutPlayingIt) {
  StartWithHand();
  const std::string before = Snapshot(s());
  AskAndWait();
  const std::optional<ClickTarget> target = window->hint().Target();
  const std::optional<QString> text = window->hint().Text();
  ASSERT_TRUE(target && text);
  EXPECT_EQ(window->panels()->Text(0), *text);
  EXPECT_EQ(Snapshot(s()), before) << "the hint changed the game";

  // The outline is painted around the card or pile to click.
  const QImage table = window->table()->grab().toImage();
  const QRect card(QPoint(s().geometry.leftMargin, target->place == ClickTarget::Place::Stock ? s().geometry.stockY
                                                                                               : s().geometry.discardY),
                   QSize(s().geometry.cardWidth, s().geometry.cardHeight));
  ASSERT_TRUE(target->place == ClickTarget::Place::Stock || target->place == ClickTarget::Place::DiscardPile)
      << "a turn begins with the stock or the pile";
  EXPECT_EQ(table.pixelColor(card.center().x(), card.top() - 2), QColor(255, 215, 0));
}

// Asked from the menu: the menu item's own status-bar text came first, and
// the mouse coming back to the table must not take the hint's words away.
TEST_F(HintTest, TheWordsStayWhenTheMouseComesBackFromTheMenu) {
  StartWithHand();
  QStatusTipEvent tip("Suggest your next move");
  QApplication::sendEvent(window.get(), &tip);
  AskAndWait();
  const std::optional<QString> text = window->hint().Text();
  ASSERT_TRUE(text);
  QTest::mouseMove(window->table(), QPoint(300, 100));
  QTest::mouseMove(window->table(), QPoint(320, 110));
  EXPECT_EQ(window->panels()->Text(0), *text);
}

TEST_F(HintTest, F12AsksForAHintInTheMeldPhase) {
  StartWithHand();
  Click(Qt::LeftButton, StockPoint());
  ASSERT_EQ(s().turnPhase, kPhaseMeld);
  const std::string before = Snapshot(s());
  QTest::keyClick(window.get(), Qt::Key_F12);
  QTRY_VERIFY_WITH_TIMEOUT(window->hint().Text().has_value(), kWaitMs);
  const std::optional<ClickTarget> target = window->hint().Target();
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->place == ClickTarget::Place::Hand || target->place == ClickTarget::Place::Melds);
  EXPECT_GE(target->index, 0);
  EXPECT_EQ(Snapshot(s()), before);
}

// F12 in the middle of taking the pile: the hint finishes the take from the cards laid so far,
// and the outline goes round every card its words name.
TEST_F(HintTest, FinishesATakeOfThePileBegunByHand) {
  StartWindow();
  window->hint().budget() = SearchBudget{40, 0};
  Deal({}, {"9S", "9H", "KS", "KH", "KD"}, "9C");
  Click(Qt::LeftButton, {s().geometry.leftMargin + 5, s().geometry.discardY + 5});
  ASSERT_TRUE(s().topCardPending);
  const int nine = [&] {
    for (int i = 0; i < s().humanHand.count; ++i)
      if (s().humanHand.cards[i].code == ParseCardCode("9S")) return i;
    return -1;
  }();
  Click(Qt::LeftButton, HandCardPoint(nine));
  ASSERT_TRUE(s().topCardPending);
  QTest::keyClick(window.get(), Qt::Key_F12);
  QTRY_VERIFY_WITH_TIMEOUT(!window->hint().Working(), kWaitMs);
  const std::optional<QString> text = window->hint().Text();
  ASSERT_TRUE(text) << window->panels()->Text(0).toStdString();
  EXPECT_EQ(text->toStdString(), "Add the nine to your nines, then meld the three kings");
  const std::vector<ClickTarget> outline = window->hint().Outline();
  ASSERT_EQ(outline.size(), 4u);
  const QImage table = window->table()->grab().toImage();
  for (const ClickTarget& target : outline) {
    ASSERT_EQ(target.place, ClickTarget::Place::Hand);
    const Card& card = s().humanHand.cards[target.index];
    EXPECT_EQ(table.pixelColor(card.x - 2, card.y + 5), QColor(255, 215, 0)) << CardShortName(card.code);
  }
}

TEST_F(HintTest, NothingWhileTheComputerOrThePeerMoves) {
  StartWithHand();
  // The engine is busy (a computer turn runs inside it).
  window->RunEngine([&](Game&) { window->actions().hint->trigger(); });
  EXPECT_FALSE(window->hint().Working());
  // The opponent's seat is to move (a peer plays it).
  s().opponentsTurn = true;
  window->actions().hint->trigger();
  EXPECT_FALSE(window->hint().Working());
  QApplication::processEvents();
  EXPECT_FALSE(window->hint().Target());
}

TEST_F(HintTest, DroppedOnceTheGameMovesOn) {
  StartWithHand();
  // Asked, then the human draws before the hint has come.
  window->actions().hint->trigger();
  ASSERT_TRUE(window->hint().Working());
  Click(Qt::LeftButton, StockPoint());
  QTRY_VERIFY_WITH_TIMEOUT(!window->hint().Working(), kWaitMs);
  EXPECT_FALSE(window->hint().Target());
  EXPECT_EQ(window->panels()->Text(0).toStdString(), kPhaseTexts[kPhaseMeld]);

  // Shown, then the game moves: the outline goes and the phase message comes back.
  AskAndWait();
  ASSERT_TRUE(window->hint().Target());
  const int king = [&] {
    for (int i = 0; i < s().humanHand.count; ++i)
      if (s().humanHand.cards[i].code == ParseCardCode("KS")) return i;
    return -1;
  }();
  Click(Qt::LeftButton, HandCardPoint(king));
  EXPECT_FALSE(window->hint().Target());
  EXPECT_NE(window->panels()->Text(0), window->hint().Text().value_or(""));
}

}  // namespace
}  // namespace meldora::testing
