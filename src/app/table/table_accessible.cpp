/*
 * Exposes the painted card table to assistive technology. DescribeTable turns the game state into
 * a flat list of items: stock, discard pile, opponent's hand, both sides' melds, then the player's
 * cards, each with a name, description, count and table rectangle. TableAccessible lists these
 * after the table's real child widgets and hands out one registered TableItemAccessible per item
 * key, kept in children_. Each child holds only its key and rebuilds the list on every question.
 * AnnounceChanges compares the list with the one last announced and sends creation, removal, name,
 * description, value and focus events.
 */
#include "app/table/table_accessible.h"

#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <optional>

#include "app/table/table_widget.h"
#include "core/rules/game.h"

namespace meldora {

namespace {

using Kind = TableItem::Kind;

// Translates in the TableAccessible context, the one the QT_TRANSLATE_NOOP marks below use, so the
// marked words are found at run time.
QString Tr(const char* text) { return QCoreApplication::translate("TableAccessible", text); }

// By rank value: the joker first, the ace last.
constexpr std::array<const char*, kColumns> kRankWords = {
    QT_TRANSLATE_NOOP("TableAccessible", "joker"), QT_TRANSLATE_NOOP("TableAccessible", "two"),
    QT_TRANSLATE_NOOP("TableAccessible", "three"), QT_TRANSLATE_NOOP("TableAccessible", "four"),
    QT_TRANSLATE_NOOP("TableAccessible", "five"),  QT_TRANSLATE_NOOP("TableAccessible", "six"),
    QT_TRANSLATE_NOOP("TableAccessible", "seven"), QT_TRANSLATE_NOOP("TableAccessible", "eight"),
    QT_TRANSLATE_NOOP("TableAccessible", "nine"),  QT_TRANSLATE_NOOP("TableAccessible", "ten"),
    QT_TRANSLATE_NOOP("TableAccessible", "jack"),  QT_TRANSLATE_NOOP("TableAccessible", "queen"),
    QT_TRANSLATE_NOOP("TableAccessible", "king"),  QT_TRANSLATE_NOOP("TableAccessible", "ace")};
// In the order of the card codes.
constexpr std::array<const char*, 4> kSuitWords = {
    QT_TRANSLATE_NOOP("TableAccessible", "spades"), QT_TRANSLATE_NOOP("TableAccessible", "clubs"),
    QT_TRANSLATE_NOOP("TableAccessible", "diamonds"), QT_TRANSLATE_NOOP("TableAccessible", "hearts")};
// Indexed by a meld's canasta kind from its MeldSummary.
constexpr std::array<const char*, 4> kCanastaWords = {
    "", QT_TRANSLATE_NOOP("TableAccessible", "mixed canasta"), QT_TRANSLATE_NOOP("TableAccessible", "natural canasta"),
    QT_TRANSLATE_NOOP("TableAccessible", "wild canasta")};

// Zero reads "empty", one the singular, and any other count, say 5, gives "5 cards".
QString CardCount(int count) {
  if (count == 0) return Tr("empty");
  return count == 1 ? Tr("1 card") : Tr("%1 cards").arg(count);
}

// Joins the names in the order given; no cards give an empty string.
QString CardNames(const std::vector<const Card*>& cards) {
  QStringList names;
  for (const Card* card : cards) names << CardName(*card);
  return names.join(", ");
}

// A card's rectangle in table coordinates, from its stored top-left corner and the shared card
// size.
QRect CardRect(const GameState& s, const Card& card) {
  return QRect(card.x, card.y, s.geometry.cardWidth, s.geometry.cardHeight);
}

// The stock is one card-sized rectangle at its fixed place, whatever its count.
TableItem StockItem(const GameState& s) {
  const TableGeometry& g = s.geometry;
  return {Kind::Stock, 0, 0, Tr("Stock, %1").arg(CardCount(s.stock.count)), {}, s.stock.count,
          QRect(g.leftMargin, g.stockY, g.cardWidth, g.cardHeight)};
}

// A spread pile shows every card a step below the one before.
TableItem DiscardPileItem(const GameState& s) {
  const TableGeometry& g = s.geometry;
  TableItem item{Kind::DiscardPile, 0, 0, Tr("Discard pile, empty"), {}, s.discardPile.count,
                 QRect(g.leftMargin, g.discardY, g.cardWidth, g.cardHeight)};
  // An empty pile keeps the empty name and a single card rectangle.
  if (s.discardPile.Empty()) return item;
  const QString top = CardName(s.discardPile.Top());
  const QString count = CardCount(s.discardPile.count);
  item.name = s.pileFrozen ? Tr("Discard pile, %1, %2 on top, frozen").arg(count, top)
                           : Tr("Discard pile, %1, %2 on top").arg(count, top);
  // Spread, each card after the first adds kCardStep, so 5 cards span the card height plus 4
  // steps.
  if (s.pileSpread) item.rect.setHeight(g.cardHeight + kCardStep * (s.discardPile.count - 1));
  return item;
}

// The opponent's cards are named only while the table shows their faces.
TableItem OpponentHandItem(const GameState& s) {
  const TableGeometry& g = s.geometry;
  const int count = s.opponentHand.count;
  // The rectangle stays empty while the hand has no cards.
  TableItem item{Kind::OpponentHand, 0, 0, Tr("Opponent's hand, %1").arg(CardCount(count)), {}, count, {}};
  if (count == 0) return item;
  // Spans from leftMargin past count - 1 steps of opponentHandStep plus one card width, at the
  // first card's height on the table.
  item.rect = QRect(g.leftMargin, s.opponentHand.cards[0].y, (count - 1) * s.opponentHandStep + g.cardWidth,
                    g.cardHeight);
  // In network play or while the hand is hidden no card is named, even a face-up one; otherwise
  // only face-up cards are listed.
  const bool mayShow = !s.opponentHandHidden && !s.networkHand && !s.networkGameActive;
  std::vector<const Card*> shown;
  for (const Card& card : s.opponentHand)
    if (mayShow && card.faceUp != 0) shown.push_back(&card);
  item.description = CardNames(shown);
  return item;
}

// The wild column has its own title; any other column is named by the rank word at its index.
QString MeldTitle(int side, int column) {
  const bool own = side == kHuman;
  if (column == kWildColumn) return own ? Tr("Your wild card meld") : Tr("Opponent's wild card meld");
  const QString rank = Tr(kRankWords[column]);
  return own ? Tr("Your meld of rank %1").arg(rank) : Tr("Opponent's meld of rank %1").arg(rank);
}

// Groups a side's meld cards by the column MeldColumnOf gives them, then makes one item per
// non-empty column, named with its count and, where the column is a canasta, its kind.
void AddMelds(const GameState& s, int side, std::vector<TableItem>& items) {
  const CardPile& melds = side == kHuman ? s.humanMelds : s.opponentMelds;
  const MeldSummary& info = side == kHuman ? s.humanMeldInfo : s.opponentMeldInfo;
  std::array<std::vector<const Card*>, kColumns> columns;
  for (const Card& card : melds) columns[MeldColumnOf(s, card)].push_back(&card);
  for (int column = 0; column < kColumns; ++column) {
    const std::vector<const Card*>& cards = columns[column];
    if (cards.empty()) continue;
    QRect rect;
    // A default QRect is empty, so the union starts at the first card and grows to cover all of
    // the column.
    for (const Card* card : cards) rect |= CardRect(s, *card);
    QString name = Tr("%1, %2").arg(MeldTitle(side, column), CardCount(static_cast<int>(cards.size())));
    if (const int kind = info.canastaKind[column]; kind != kNoCanasta) name = Tr("%1, %2").arg(name, Tr(kCanastaWords[kind]));
    items.push_back({Kind::Meld, side, column, name, CardNames(cards), static_cast<int>(cards.size()), rect});
  }
}

// In reading order, column by column from the left; a card covered by the
// next one of its column shows only its top strip.
void AddHand(const GameState& s, std::vector<TableItem>& items) {
  const CardPile& hand = s.humanHand;
  std::vector<TableItem> cards;
  for (int i = 0; i < hand.count; ++i) {
    const Card& card = hand.cards[i];
    QRect rect = CardRect(s, card);
    // Ends the rectangle just above the nearest card lower in the same column, so a point on a
    // covered card hits only its visible strip.
    for (const Card& other : hand)
      if (other.x == card.x && other.y > card.y) rect.setBottom(std::min(rect.bottom(), other.y - 1));
    // The index is the card's position in the hand, so the key still names the same card after
    // sorting.
    cards.push_back({Kind::HandCard, 0, i, CardName(card), {}, 1, rect});
  }
  // Left edge first, then top, gives column-by-column reading order; stable_sort keeps hand order
  // for cards at the same spot.
  std::stable_sort(cards.begin(), cards.end(), [](const TableItem& a, const TableItem& b) {
    return std::pair(a.rect.x(), a.rect.y()) < std::pair(b.rect.x(), b.rect.y());
  });
  items.insert(items.end(), cards.begin(), cards.end());
}

// Only these items expose their count as a value; melds and hand cards do not.
bool HasCount(Kind kind) { return kind == Kind::Stock || kind == Kind::DiscardPile || kind == Kind::OpponentHand; }

// Linear search by key; null when the item is no longer on the table.
const TableItem* FindItem(const std::vector<TableItem>& items, const TableItem::Key& key) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const TableItem& i) { return i.key() == key; });
  return it == items.end() ? nullptr : &*it;
}

// Maps table coordinates through the widget's table transform, then moves the result to screen
// coordinates.
QRect ScreenRect(const TableWidget& table, const QRect& tableRect) {
  const QRect onWidget = table.tableTransform().mapRect(tableRect);
  return QRect(table.mapToGlobal(onWidget.topLeft()), onWidget.size());
}

// The items a rank key would act on now, the ones the focus cue frames.
bool UnderKeyFocus(const GameState& s, TableItem::Kind kind, int side) {
  switch (KeyFocusOf(s)) {
    case KeyFocus::Hand: return kind == TableItem::Kind::HandCard;
    case KeyFocus::Melds: return kind == TableItem::Kind::Meld && side == kHuman;
    case KeyFocus::None: return false;
  }
  // Reached only for a KeyFocus value outside the three cases.
  return false;
}

// One item of the table. It holds the item's key, not the item, and reads
// the table afresh on every question.
class TableItemAccessible : public QAccessibleInterface, public QAccessibleValueInterface {
 public:
  // Keeps only the key, so text and rectangle are read fresh from the table each time.
  TableItemAccessible(TableWidget* table, const TableItem& item) : table_(table), key_(item.key()) {}

  // QPointer becomes null when the table widget is destroyed, which makes the interface invalid.
  bool isValid() const override { return !table_.isNull(); }
  // No QObject backs an item; TableAccessible::indexOfChild relies on this to tell items from real
  // widgets.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return table_ ? table_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(table_.data()); }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}

  // A value is given only for counted piles, as their card count.
  QString text(QAccessible::Text t) const override {
    const std::optional<TableItem> item = Current();
    if (!item) return {};
    if (t == QAccessible::Name) return item->name;
    if (t == QAccessible::Description) return item->description;
    if (t == QAccessible::Value && HasCount(item->kind)) return QString::number(item->count);
    return {};
  }

  QRect rect() const override {
    const std::optional<TableItem> item = Current();
    return item ? ScreenRect(*table_, item->rect) : QRect();
  }

  QAccessible::Role role() const override {
    // Hand cards are list items; piles and melds are groupings.
    return std::get<Kind>(key_) == Kind::HandCard ? QAccessible::ListItem : QAccessible::Grouping;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    // An item gone from the table, or a hidden table, reports invisible rather than invalid.
    state.invisible = !Current() || !table_->isVisible();
    const auto [kind, side, index] = key_;
    // Focused only while the table has focus and a rank key would act on this kind of item, so all
    // hand cards, or all own melds, show as focused together.
    state.focused = table_->hasFocus() && UnderKeyFocus(table_->State(), kind, side);
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only counted piles expose the value interface.
    if (type == QAccessible::ValueInterface && HasCount(std::get<Kind>(key_))) return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
  }

  // The count of a pile is its value, for a reader that reads values.
  QVariant currentValue() const override {
    const std::optional<TableItem> item = Current();
    // An item no longer on the table reports 0.
    return item ? item->count : 0;
  }
  void setCurrentValue(const QVariant& /*value*/) override {}
  // The range runs from 0 to a full deck in steps of 1.
  QVariant maximumValue() const override { return kDeckSize; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // Builds the whole item list once per question and returns a copy of the item with this key, or
  // nothing once it is gone.
  std::optional<TableItem> Current() const {
    if (!table_) return std::nullopt;
    const std::vector<TableItem> items = DescribeTable(table_->State());
    const TableItem* item = FindItem(items, key_);
    return item ? std::optional<TableItem>(*item) : std::nullopt;
  }

  QPointer<TableWidget> table_;
  TableItem::Key key_;
};

// Gives every TableWidget this file's interface and declines any other object, so Qt uses its
// default interfaces for them.
QAccessibleInterface* TableFactory(const QString& /*className*/, QObject* object) {
  auto* table = dynamic_cast<TableWidget*>(object);
  return table != nullptr ? new TableAccessible(table) : nullptr;
}

void Announce(QAccessibleInterface* iface, QAccessible::Event event) {
  QAccessibleEvent announcement(iface, event);
  QAccessible::updateAccessibility(&announcement);
}

}  // namespace

// The joker has no suit; otherwise each block of 13 codes is one suit, so code 14 gives (14 - 1) /
// 13 = 1, clubs.
QString CardName(const Card& card) {
  const int rank = RankValueOf(card.code);
  if (rank == kRankJoker) return Tr(kRankWords[kRankJoker]);
  return Tr("%1 of %2").arg(Tr(kRankWords[rank]), Tr(kSuitWords[(card.code - 1) / 13]));
}

std::vector<TableItem> DescribeTable(const GameState& s) {
  // Before a deal the table has no items.
  if (!TableDealt(s)) return {};
  // This order is the child order and the paint order childAt relies on: the player's cards come
  // last.
  std::vector<TableItem> items = {StockItem(s), DiscardPileItem(s), OpponentHandItem(s)};
  AddMelds(s, kOpponent, items);
  AddMelds(s, kHuman, items);
  AddHand(s, items);
  return items;
}

TableAccessible::TableAccessible(TableWidget* table) : QAccessibleWidget(table) {}

// Unregisters every item interface ChildFor registered; the interfaces are deleted along with
// their registration.
TableAccessible::~TableAccessible() {
  for (const auto& [key, id] : children_) QAccessible::deleteAccessibleInterface(id);
}

TableWidget* TableAccessible::table() const { return static_cast<TableWidget*>(widget()); }

std::vector<TableItem> TableAccessible::Items() const { return DescribeTable(table()->State()); }

// One interface per key: the first request registers it and stores its id, and later requests
// return the same one even after the item's text changed, so a reader keeps a stable object.
QAccessibleInterface* TableAccessible::ChildFor(const TableItem& item) const {
  if (const auto it = children_.find(item.key()); it != children_.end()) return QAccessible::accessibleInterface(it->second);
  auto* child = new TableItemAccessible(table(), item);
  children_[item.key()] = QAccessible::registerAccessibleInterface(child);
  return child;
}

// The table's own widgets (the End Hand button) come first, then its items.
int TableAccessible::childCount() const { return QAccessibleWidget::childCount() + static_cast<int>(Items().size()); }

QAccessibleInterface* TableAccessible::child(int index) const {
  const int widgets = QAccessibleWidget::childCount();
  // Indexes below the widget count go to real child widgets; an index past the item list gives
  // null.
  if (index < widgets) return QAccessibleWidget::child(index);
  const std::vector<TableItem> items = Items();
  if (index - widgets >= static_cast<int>(items.size())) return nullptr;
  return ChildFor(items[index - widgets]);
}

int TableAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // An interface with an object is a real widget; items have none and are found by matching their
  // registered interface, offset by the widget count. An item never handed out gives -1.
  if (child != nullptr && child->object() != nullptr) return QAccessibleWidget::indexOfChild(child);
  const std::vector<TableItem> items = Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const auto it = children_.find(items[i].key());
    if (it != children_.end() && QAccessible::accessibleInterface(it->second) == child)
      return QAccessibleWidget::childCount() + i;
  }
  return -1;
}

// A widget lies above the painted table; the item painted last wins where items overlap.
QAccessibleInterface* TableAccessible::childAt(int x, int y) const {
  if (QAccessibleInterface* widget = QAccessibleWidget::childAt(x, y)) return widget;
  // Screen point to widget coordinates, then through the inverse table transform into table
  // coordinates, where item rectangles live.
  const QPoint onTable = table()->tableTransform().inverted().map(table()->mapFromGlobal(QPoint(x, y)));
  const std::vector<TableItem> items = Items();
  const auto hit = std::find_if(items.rbegin(), items.rend(), [&](const TableItem& i) { return i.rect.contains(onTable); });
  return hit == items.rend() ? nullptr : ChildFor(*hit);
}

void TableAccessible::AnnounceChanges() {
  const std::vector<TableItem> now = Items();
  // Removes every child whose key is gone, announcing the removal before the interface is deleted
  // and unregistered.
  for (auto it = children_.begin(); it != children_.end();) {
    if (FindItem(now, it->first) != nullptr) {
      ++it;
      continue;
    }
    Announce(QAccessible::accessibleInterface(it->second), QAccessible::ObjectDestroyed);
    QAccessible::deleteAccessibleInterface(it->second);
    it = children_.erase(it);
  }
  for (const TableItem& item : now) {
    // A key missing from the last announced list is new; for the others only what changed is
    // announced. ChildFor registers the interface of a new item here.
    const TableItem* before = FindItem(announced_, item.key());
    QAccessibleInterface* child = ChildFor(item);
    if (before == nullptr) {
      Announce(child, QAccessible::ObjectCreated);
      continue;
    }
    if (before->name != item.name) Announce(child, QAccessible::NameChanged);
    if (before->description != item.description) Announce(child, QAccessible::DescriptionChanged);
    // A count change goes out as a value change, only for counted piles.
    if (before->count != item.count && HasCount(item.kind)) {
      QAccessibleValueChangeEvent change(child, item.count);
      QAccessible::updateAccessibility(&change);
    }
  }
  // This list is the baseline the next call compares against.
  announced_ = now;
  AnnounceKeyFocus(now);
}

// When a function key waits for its rank key, the first card or meld it can
// act on takes the focus, so that a reader says where the rank key goes.
void TableAccessible::AnnounceKeyFocus(const std::vector<TableItem>& items) {
  const KeyFocus focus = KeyFocusOf(table()->State());
  // Announces only when the focus mode changes, not on every call.
  if (focus == announcedFocus_) return;
  announcedFocus_ = focus;
  const auto first = std::find_if(items.begin(), items.end(), [&](const TableItem& item) {
    return UnderKeyFocus(table()->State(), item.kind, item.side);
  });
  // Sent only while the table itself has focus; announcedFocus_ is already updated, so a change
  // made while unfocused is not announced later.
  if (first != items.end() && table()->hasFocus()) Announce(ChildFor(*first), QAccessible::Focus);
}

// Registers the factory Qt consults when it first creates an interface for a table widget.
void InstallTableAccessibility() { QAccessible::installFactory(TableFactory); }

void AnnounceTableChanges(TableWidget& table) {
  // Without an active assistive client nothing is built or announced.
  if (!QAccessible::isActive()) return;
  // Only an interface made by this file's factory gets announcements; any other is left alone.
  if (auto* iface = dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(&table))) iface->AnnounceChanges();
}

}  // namespace meldora
