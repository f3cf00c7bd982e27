#pragma once

#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/table/table_painter.h"
#include "core/input/input.h"
#include "core/players/search/moves.h"
#include "core/rules/game.h"

class QPainter;
class QPushButton;

namespace meldora {

class CardImages;

// What the table reports to its window.
class TableInput {
 public:
  virtual ~TableInput() = default;
  virtual void TableMouseUp(MouseButton button, QPoint at, Modifiers mods) = 0;
  virtual void TableMouseMoved() = 0;
  virtual void TableKey(const std::string& key, Modifiers mods) = 0;
  // Printable text typed on the table: true when the window took it elsewhere
  // (the chat window of a match), so that it is no game key.
  virtual bool TableTyped(const QString& text) = 0;
  virtual void TablePainted() = 0;
  // The table is drawn at another scale: its card images want rendering anew.
  virtual void TableRescaled() = 0;
  // The clicks a hint suggests, outlined on the table.
  virtual std::vector<ClickTarget> HintOutline() const = 0;
};

// Where a rank key acts while a function key waits for it: the hand (F8
// meld, F10 discard) or the player's melds (F9 add a wild card).
enum class KeyFocus { None, Hand, Melds };
KeyFocus KeyFocusOf(const GameState& s);

// The table between the menu bar and the status bar. The engine lays the
// cards out at the table size (so that every layout formula and every saved
// game holds); the widget draws that table with one uniform scale filling
// whatever room the window gives it, centred on the felt, and maps the mouse
// back the same way. It only reads the game state.
class TableWidget : public QWidget {
 public:
  TableWidget(Game& game, const CardImages& images, TableInput& input, QWidget* parent = nullptr);

  // Sizes the table and its fonts for the current geometry.
  void ApplyGeometry();
  void SetBackground(const QColor& color);
  void SetStartingUp(bool startingUp) { startingUp_ = startingUp; }

  // The card drawn on top of everything during a flight or a blink.
  void ShowOverlay(const CardOverlay& overlay);
  void HideOverlay();

  QPushButton* EndHandButton() const { return endHand_; }
  const GameState& State() const { return game_.state; }
  // At the right edge, just under the middle line.
  void PlaceEndHandButton();

  // Table coordinates to widget coordinates.
  QTransform tableTransform() const;
  // How many widget pixels one table pixel takes.
  qreal TableScale() const;
  // While a function key waits for its rank key (F8 meld, F10 discard, F9 add
  // a wild card): the cards the rank key picks from, in table coordinates.
  std::optional<QRect> KeyFocusRect() const;

  // Repaints a rectangle given in table coordinates.
  void RepaintTableRect(const QRect& rect);

  // The table at its own size.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect CardRect(QPoint at) const;
  QRect ToWidget(const QRect& tableRect) const;
  // A dashed frame round KeyFocusRect while the table has the keyboard.
  void PaintKeyFocus(QPainter& p) const;
  std::optional<QRect> HintRect(const ClickTarget& target) const;

  Game& game_;
  const CardImages& images_;
  TableInput& input_;
  std::unique_ptr<TableFonts> fonts_;
  QColor background_{0, 128, 0};
  bool startingUp_ = true;
  std::optional<CardOverlay> overlay_;
  QPushButton* endHand_;
  // While the window is being resized the cards are drawn stretched; once it
  // rests they are rendered anew at the size they show.
  QTimer rescaleTimer_;
};

// The one transform of a table of tableSize drawn in an area: the smaller of
// the two scales, centred, on whole pixels.
QTransform FitTableTransform(QSize tableSize, QSize area);

// The game's name of a key on the table ("F6", "Esc", "9", "W"), or empty.
std::string TableKeyName(int qtKey, bool ctrl);

}  // namespace meldora
