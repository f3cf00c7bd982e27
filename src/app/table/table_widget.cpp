/*
 * Shows the game table in a Qt widget, drawn at one uniform scale that fits the widget. User input
 * is turned into table-coordinate calls on TableInput. Each paint rebuilds the fit transform from
 * sizeHint (the current geometry's table size) and the widget size. It then refreshes the tallies,
 * paints the table, outlines the hinted clicks, frames the keyboard focus, and tells the input and
 * accessibility code. Mouse positions go back through the inverse transform. ApplyGeometry must
 * run after any geometry change so the fonts, size hint and End Hand button follow it.
 */
#include "app/table/table_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "app/table/card_images.h"
#include "app/table/table_accessible.h"
#include "core/rules/texts.h"

namespace meldora {

namespace {

// The outline around the card or pile a hint suggests clicking.
const QColor kHintOutline(255, 215, 0);

// How long a resize must rest before the cards are rendered at the new scale.
constexpr int kRescaleRestMs = 120;

// Below a quarter of the table nothing is legible any more.
constexpr int kSmallestShare = 4;

// Packed as {shift, ctrl}; Alt and Meta are dropped.
Modifiers ModifiersOf(Qt::KeyboardModifiers modifiers) {
  return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier)};
}

// With Shift held a digit key reports the shifted symbol; the rank is that of the key.
int DigitOfShiftedSymbol(int qtKey) {
  // Each symbol's position is its digit: ')' gives 0 and '(' gives 9. Keys from 128 up give -1.
  static const std::string symbols = ")!@#$%^&*(";
  const size_t at = qtKey < 128 ? symbols.find(static_cast<char>(qtKey)) : std::string::npos;
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// A printable character, typed without Alt or Ctrl (which make commands of keys).
bool IsTyping(const QKeyEvent& event) {
  // Shift is allowed, so capitals count as typing.
  const QString text = event.text();
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }) &&
         !(event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace

// Ctrl+F11 gives "F11", plain F11 gives nothing. Both the digit keys and the shifted symbols give
// their digit. Any other key gives an empty name and is passed to QWidget.
std::string TableKeyName(int qtKey, bool ctrl) {
  switch (qtKey) {
    case Qt::Key_F6: return "F6";
    case Qt::Key_F7: return "F7";
    case Qt::Key_F8: return "F8";
    case Qt::Key_F9: return "F9";
    case Qt::Key_F10: return "F10";
    case Qt::Key_F11: return ctrl ? "F11" : "";
    case Qt::Key_Escape: return "Esc";
    case Qt::Key_J: return "J";
    case Qt::Key_Q: return "Q";
    case Qt::Key_K: return "K";
    case Qt::Key_A: return "A";
    case Qt::Key_W: return "W";
    default: break;
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::string(1, static_cast<char>('0' + qtKey - Qt::Key_0));
  if (const int digit = DigitOfShiftedSymbol(qtKey); digit >= 0) return std::string(1, static_cast<char>('0' + digit));
  return {};
}

TableWidget::TableWidget(Game& game, const CardImages& images, TableInput& input, QWidget* parent)
    : QWidget(parent), game_(game), images_(images), input_(input), endHand_(new QPushButton(tr("End Hand"), this)) {
  setObjectName("table");
  setAccessibleName(tr("Card table"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Allowed because paintEvent fills its whole rectangle with the background before anything else.
  setAttribute(Qt::WA_OpaquePaintEvent);
  endHand_->setObjectName("bnEndHand");
  endHand_->setFocusPolicy(Qt::NoFocus);
  endHand_->hide();
  rescaleTimer_.setSingleShot(true);
  rescaleTimer_.setInterval(kRescaleRestMs);
  rescaleTimer_.callOnTimeout(this, [this] { input_.TableRescaled(); });
  // Creates fonts_ before any paint dereferences it.
  ApplyGeometry();
}

void TableWidget::ApplyGeometry() {
  // The fonts depend on the card width; updateGeometry tells layouts that sizeHint has changed.
  fonts_ = std::make_unique<TableFonts>(game_.state.geometry);
  updateGeometry();
  PlaceEndHandButton();
  update();
}

void TableWidget::PlaceEndHandButton() {
  const TableGeometry& g = game_.state.geometry;
  endHand_->adjustSize();
  // The table point (windowWidth - 10, midLine + 8) is mapped to the widget, and the button's
  // right edge is placed there.
  const QPoint topRight = tableTransform().map(QPointF(g.windowWidth - 10, g.midLine + 8)).toPoint();
  endHand_->move(topRight.x() - endHand_->width(), topRight.y());
}

QSize TableWidget::sizeHint() const {
  const TableGeometry& g = game_.state.geometry;
  return {g.windowWidth, g.windowHeight};
}

// With kSmallestShare 4, an 800×600 table allows shrinking to 200×150.
QSize TableWidget::minimumSizeHint() const { return sizeHint() / kSmallestShare; }

// A table of 800×600 in an area of 1000×600: scale = min(1.25, 1) = 1, dx = floor(200/2) = 100, dy
// = 0.
QTransform FitTableTransform(QSize tableSize, QSize area) {
  const qreal scale = std::min(static_cast<qreal>(area.width()) / tableSize.width(),
                               static_cast<qreal>(area.height()) / tableSize.height());
  // Whole pixels for the offset, so that at scale 1 every card lies on the pixel grid.
  const qreal dx = std::floor((area.width() - tableSize.width() * scale) / 2);
  const qreal dy = std::floor((area.height() - tableSize.height() * scale) / 2);
  return QTransform::fromTranslate(dx, dy).scale(scale, scale);
}

// The x scale; the fit is uniform, so y is the same.
qreal TableWidget::TableScale() const { return tableTransform().m11(); }

// Not cached: it follows every resize at once.
QTransform TableWidget::tableTransform() const { return FitTableTransform(sizeHint(), size()); }

QRect TableWidget::ToWidget(const QRect& tableRect) const {
  // Antialiased edges at a fractional scale reach one pixel further.
  return tableTransform().mapRect(tableRect).adjusted(-1, -1, 1, 1);
}

// repaint paints immediately, unlike update, which waits for the event loop.
void TableWidget::RepaintTableRect(const QRect& rect) { repaint(ToWidget(rect)); }

void TableWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceEndHandButton();
  // Restarting on each resize event makes TableRescaled fire once, 120 ms after the last one.
  rescaleTimer_.start();
}

void TableWidget::SetBackground(const QColor& color) {
  background_ = color;
  update();
}

// In table coordinates, at the card images' size.
QRect TableWidget::CardRect(QPoint at) const { return QRect(at, images_.CardSize()); }

void TableWidget::ShowOverlay(const CardOverlay& overlay) {
  // A flight starts after the engine has moved the card: the pile it left has
  // closed up, so the first frame repaints the whole table, later ones the card.
  const bool first = !overlay_;
  // The dirty area covers the new position, the target and the previous frame's position, so the
  // old image is erased.
  QRect dirty = CardRect(overlay.at) | CardRect(overlay.target);
  if (overlay_) dirty |= CardRect(overlay_->at);
  overlay_ = overlay;
  if (first) update();
  else update(ToWidget(dirty));
}

void TableWidget::HideOverlay() {
  if (!overlay_) return;
  overlay_.reset();
  // Repaints the whole widget synchronously, so the card shows at its pile at once.
  repaint();
}

// Gives rectangles in table coordinates. Stock and discard take the fixed geometry spots. A hand
// or meld index outside the pile gives none. The button's widget rectangle goes back through the
// inverse transform.
std::optional<QRect> TableWidget::HintRect(const ClickTarget& target) const {
  using Place = ClickTarget::Place;
  const GameState& s = game_.state;
  const TableGeometry& g = s.geometry;
  const QSize card(g.cardWidth, g.cardHeight);
  const auto cardAt = [&](const CardPile& pile) -> std::optional<QRect> {
    if (target.index < 0 || target.index >= pile.count) return std::nullopt;
    return QRect(QPoint(pile.cards[target.index].x, pile.cards[target.index].y), card);
  };
  switch (target.place) {
    case Place::Stock:
      return QRect(QPoint(g.leftMargin, g.stockY), card);
    case Place::DiscardPile:
      return QRect(QPoint(g.leftMargin, g.discardY), card);
    case Place::EndHandButton:
      return endHand_->isVisible() ? std::optional<QRect>(tableTransform().inverted().mapRect(endHand_->geometry()))
                                   : std::nullopt;
    case Place::Hand:
      return cardAt(s.humanHand);
    case Place::Melds:
      return cardAt(s.humanMelds);
  }
  return std::nullopt;
}

KeyFocus KeyFocusOf(const GameState& s) {
  // F8 and F10 pick from the hand, F9 from the melds; every other phase has no focus.
  if (s.turnPhase == kPhaseKeyMeld || s.turnPhase == kPhaseKeyDiscard) return KeyFocus::Hand;
  return s.turnPhase == kPhaseKeyAddWild ? KeyFocus::Melds : KeyFocus::None;
}

std::optional<QRect> TableWidget::KeyFocusRect() const {
  const GameState& s = game_.state;
  const KeyFocus focus = KeyFocusOf(s);
  if (focus == KeyFocus::None) return std::nullopt;
  const CardPile& pile = focus == KeyFocus::Hand ? s.humanHand : s.humanMelds;
  QRect cards;
  // The union of the pile's card rectangles; an empty pile gives none.
  for (const Card& card : pile) cards |= CardRect({card.x, card.y});
  return cards.isEmpty() ? std::nullopt : std::optional<QRect>(cards);
}

void TableWidget::PaintKeyFocus(QPainter& p) const {
  const std::optional<QRect> focus = KeyFocusRect();
  if (!focus || !hasFocus()) return;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(CountsColor(background_), 2, Qt::DashLine));
  // The frame stands 6 pixels outside the cards, in the same colour as the counts so it shows
  // against the background.
  p.drawRect(focus->adjusted(-6, -6, 5, 5));
}

void TableWidget::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Filled in widget coordinates before the transform is set, so the felt round the scaled table
  // is painted too; while starting up only the felt shows.
  p.fillRect(event->rect(), background_);
  if (startingUp_) return;
  p.setTransform(tableTransform());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // PaintTable reads the meld tallies this refreshes.
  Recount(game_.state);
  PaintTable(p, TableScene{game_.state, images_, *fonts_, background_, overlay_});
  // Cards of one hand column overlap: one outline goes round all of them.
  std::vector<QRect> outline;
  for (const ClickTarget& target : input_.HintOutline()) {
    const std::optional<QRect> rect = HintRect(target);
    if (!rect) continue;
    // Merges a rectangle into an earlier one with the same left edge that it overlaps, e.g. two
    // overlapping cards of one hand column. Any other rectangle starts an outline of its own.
    const auto sameColumn = std::find_if(outline.begin(), outline.end(),
                                         [&](const QRect& r) { return r.left() == rect->left() && r.intersects(*rect); });
    if (sameColumn != outline.end()) *sameColumn |= *rect;
    else outline.push_back(*rect);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kHintOutline, 3));
  // The 3-pixel pen is drawn round the cards and just clear of their edges.
  for (const QRect& rect : outline) p.drawRect(rect.adjusted(-3, -3, 2, 2));
  PaintKeyFocus(p);
  // Runs after the drawing, so the announcements describe what was just painted.
  input_.TablePainted();
  AnnounceTableChanges(*this);
}

void TableWidget::mouseReleaseEvent(QMouseEvent* event) {
  const MouseButton button = event->button() == Qt::RightButton ? MouseButton::Right : MouseButton::Left;
  // Only left and right clicks are reported.
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  const QPoint at = tableTransform().inverted().map(event->position()).toPoint();
  // The felt round a scaled table is no part of it.
  if (at.x() < 0 || at.y() < 0) return;
  input_.TableMouseUp(button, at, ModifiersOf(event->modifiers()));
}

void TableWidget::mouseMoveEvent(QMouseEvent* /*event*/) { input_.TableMouseMoved(); }

void TableWidget::keyPressEvent(QKeyEvent* event) {
  const Modifiers mods = ModifiersOf(event->modifiers());
  // Typed text goes to the input first. Text it does not take is tried again as a key, so a "w"
  // that is not taken reaches TableKey as "W".
  if (IsTyping(*event) && input_.TableTyped(event->text())) return;
  const std::string key = TableKeyName(event->key(), mods.ctrl);
  if (key.empty()) {
    // The base handler ignores the event, so it propagates to the parent widgets.
    QWidget::keyPressEvent(event);
    return;
  }
  input_.TableKey(key, mods);
}

}  // namespace meldora
