// The table as assistive technology sees it: its items, their names and
// places. What it announces needs an accessibility bus: accessibility_tree.py.
#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "app/table/table_accessible.h"
#include "table_fixture.h"

namespace meldora::testing {

class TableAccessibleTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    InstallTableAccessibility();
    StartWindow();
    Deal({"4S", "4S", "5S", "5S", "6S", "6S", "7H", "7H", "8S", "8S", "9S", "9S", "10S", "10S", "JS"},
         {"AH", "AH", "AD", "AD", "AC", "AC", "JK", "2C", "10H", "9D", "7S", "5C", "4D", "KH", "QS"}, "AS");
    table = QAccessible::queryAccessibleInterface(window->table());
  }

  std::vector<QString> Names(QAccessible::Role role) const {
    std::vector<QString> names;
    for (int i = 0; i < table->childCount(); ++i)
      if (table->child(i)->role() == role) names.push_back(table->child(i)->text(QAccessible::Name));
    return names;
  }

  bool HasChild(const QString& name) const {
    for (int i = 0; i < table->childCount(); ++i)
      if (table->child(i)->text(QAccessible::Name) == name) return true;
    return false;
  }

  // A left click on an ace of the hand melds it.
  void MeldAnAce() {
    const auto ace = std::find_if(s().humanHand.begin(), s().humanHand.end(), [](const Card& c) { return c.rank == kRankAce; });
    ASSERT_NE(ace, s().humanHand.end());
    Click(Qt::LeftButton, HandCardPoint(static_cast<int>(ace - s().humanHand.begin())));
  }

  QAccessibleInterface* table = nullptr;
};

TEST_F(TableAccessibleTest, NamesTheTableAndEveryItemOnIt) {
  ASSERT_NE(dynamic_cast<TableAccessible*>(table), nullptr);
  EXPECT_EQ(table->text(QAccessible::Name), "Card table");
  EXPECT_TRUE(HasChild(QString("Stock, %1 cards").arg(s().stock.count)));
  EXPECT_TRUE(HasChild(s().pileFrozen ? "Discard pile, 1 card, ace of spades on top, frozen"
                                      : "Discard pile, 1 card, ace of spades on top"));
  EXPECT_TRUE(HasChild("Opponent's hand, 15 cards"));
  // The hand in reading order: column by column as the table lays it out.
  const std::vector<QString> hand = Names(QAccessible::ListItem);
  std::vector<QString> sorted = hand;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<QString> expected = {"ace of clubs",   "ace of clubs",   "ace of diamonds", "ace of diamonds",
                                         "ace of hearts",  "ace of hearts",  "five of clubs",   "four of diamonds",
                                         "joker",          "king of hearts", "nine of diamonds", "queen of spades",
                                         "seven of spades", "ten of hearts", "two of clubs"};
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(hand.front(), "joker");
  EXPECT_EQ(hand.back().left(3), "ace");
}

// Every item lies where it is painted, and the point a click would hit finds it again.
TEST_F(TableAccessibleTest, ItemsLieWhereTheyArePainted) {
  const QRect tableOnScreen(window->table()->mapToGlobal(QPoint(0, 0)), window->table()->size());
  QRect stock;
  for (int i = 0; i < table->childCount(); ++i) {
    QAccessibleInterface* child = table->child(i);
    if (child->object() != nullptr) continue;  // a widget of the table, hidden here
    const QString name = child->text(QAccessible::Name);
    if (name.startsWith("Stock")) stock = child->rect();
    EXPECT_TRUE(tableOnScreen.intersects(child->rect())) << name.toStdString();
    EXPECT_EQ(table->indexOfChild(child), i) << name.toStdString();
    const QPoint inside = child->rect().topLeft() + QPoint(5, 5);
    EXPECT_EQ(table->childAt(inside.x(), inside.y()), child) << name.toStdString();
    EXPECT_EQ(child->parent(), table);
  }
  EXPECT_EQ(stock.topLeft(), window->table()->mapToGlobal(QPoint(s().geometry.leftMargin, s().geometry.stockY)));
}

// The End Hand button lies on the table: it stays in the tree beside the items.
TEST_F(TableAccessibleTest, KeepsTheEndHandButton) {
  QPushButton* endHand = window->table()->EndHandButton();
  endHand->show();
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(endHand);
  const int index = table->indexOfChild(button);
  ASSERT_GE(index, 0);
  EXPECT_EQ(table->child(index), button);
  EXPECT_EQ(button->text(QAccessible::Name), "End Hand");
  const QPoint middle = button->rect().center();
  EXPECT_EQ(table->childAt(middle.x(), middle.y()), button);
  EXPECT_TRUE(HasChild("Opponent's hand, 15 cards"));
}

// While F8 waits for its rank key the hand cards hold the focus, as the
// table's focus cue shows; after the rank key nothing does.
TEST_F(TableAccessibleTest, HandCardsHoldTheFocusWhileARankKeyWaits) {
  const auto focused = [&] {
    int count = 0;
    for (int i = 0; i < table->childCount(); ++i) count += table->child(i)->state().focused ? 1 : 0;
    return count;
  };
  window->table()->setFocus();
  Key(Qt::Key_F6);
  ASSERT_TRUE(window->table()->hasFocus());
  EXPECT_EQ(focused(), 0);
  Key(Qt::Key_F8);
  EXPECT_EQ(focused(), s().humanHand.count);
  Key(Qt::Key_Escape);
  EXPECT_EQ(focused(), 0);
}

// Taking the pile and melding seven aces from it: the pile empties and the
// meld reads as a natural canasta with its cards.
TEST_F(TableAccessibleTest, NamesTheMeldsAndTheirCanastas) {
  Key(Qt::Key_F7);
  ASSERT_EQ(s().discardPile.count, 0);
  EXPECT_TRUE(HasChild("Discard pile, empty"));
  MeldAnAce();
  EXPECT_EQ(Names(QAccessible::Grouping).back().left(27), "Your meld of rank ace, 2 ca");
  while (s().humanMelds.count < 7) MeldAnAce();
  const int meld = table->childCount() - 1 - static_cast<int>(Names(QAccessible::ListItem).size());
  EXPECT_EQ(table->child(meld)->text(QAccessible::Name), "Your meld of rank ace, 7 cards, natural canasta");
  EXPECT_EQ(table->child(meld)->text(QAccessible::Description).count("ace of"), 7);
  EXPECT_EQ(Names(QAccessible::ListItem).size(), 9u);
}

TEST(TableAccessible, CardNames) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2S", "two of spades"}, {"10H", "ten of hearts"}, {"JD", "jack of diamonds"},
      {"QC", "queen of clubs"}, {"AS", "ace of spades"}, {"JK", "joker"}, {"3H", "three of hearts"}};
  for (const auto& [shortName, name] : cases)
    EXPECT_EQ(CardName(NewCard(ParseCardCode(shortName), 0)), name) << shortName;
}

}  // namespace meldora::testing
