#pragma once

#include <QAccessibleWidget>
#include <QRect>
#include <QString>

#include <map>
#include <tuple>
#include <vector>

#include "app/table/table_widget.h"
#include "core/rules/game_state.h"

namespace meldora {

// What a screen reader finds on the painted table, one entry a thing the
// player can tell apart by looking: the stock, the discard pile, the
// opponent's hand, every meld of both sides and every card of the hand.
struct TableItem {
  enum class Kind { Stock, DiscardPile, OpponentHand, Meld, HandCard };
  Kind kind = Kind::Stock;
  int side = 0;   // a meld's side
  int index = 0;  // a meld's column, a hand card's place in the hand
  QString name;
  QString description;
  int count = 0;  // cards in a pile, the opponent's hand or a meld
  QRect rect;     // in table coordinates

  using Key = std::tuple<Kind, int, int>;
  Key key() const { return {kind, side, index}; }
};

// The items of a dealt table in the order they are painted (the hand last,
// on top); none before the first deal.
std::vector<TableItem> DescribeTable(const GameState& s);
// "seven of diamonds", "joker".
QString CardName(const Card& card);

// The table widget's interface: its children are the table's items, made on
// demand and kept by their key, so that a screen reader holding one sees it
// change in place (a pile's count, a hand card after sorting).
class TableAccessible : public QAccessibleWidget {
 public:
  explicit TableAccessible(TableWidget* table);
  ~TableAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  // Announces what changed since the last call: items that came and went,
  // new names and counts. Called whenever the table repaints.
  void AnnounceChanges();

 private:
  TableWidget* table() const;
  std::vector<TableItem> Items() const;
  QAccessibleInterface* ChildFor(const TableItem& item) const;
  void AnnounceKeyFocus(const std::vector<TableItem>& items);

  mutable std::map<TableItem::Key, QAccessible::Id> children_;
  std::vector<TableItem> announced_;
  KeyFocus announcedFocus_ = KeyFocus::None;
};

// Gives every TableWidget a TableAccessible; once per program.
void InstallTableAccessibility();
// For the table widget's repaints: announces changes only while an
// assistive technology listens.
void AnnounceTableChanges(TableWidget& table);

}  // namespace meldora
