#pragma once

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
  // The clicks a hint suggests, outlined on the table.
  virtual std::vector<ClickTarget> HintOutline() const = 0;
};

// The table between the menu bar and the status bar, exactly as large as the
// table size says so that every layout formula holds on it. It only reads the
// game state; the engine places the cards.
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
  // From the table's coordinates, which the engine's geometry uses, to the widget's.
  QTransform tableTransform() const;
  // At the right edge, just under the middle line.
  void PlaceEndHandButton();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect CardRect(QPoint at) const;
  std::optional<QRect> HintRect(const ClickTarget& target) const;

  Game& game_;
  const CardImages& images_;
  TableInput& input_;
  std::unique_ptr<TableFonts> fonts_;
  QColor background_{0, 128, 0};
  bool startingUp_ = true;
  std::optional<CardOverlay> overlay_;
  QPushButton* endHand_;
};

// The game's name of a key on the table ("F6", "Esc", "9", "W"), or empty.
std::string TableKeyName(int qtKey, bool ctrl);

}  // namespace meldora
