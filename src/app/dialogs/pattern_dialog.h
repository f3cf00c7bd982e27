#pragma once

#include <QDialog>
#include <QPixmap>

#include <array>

#include "app/table/card_back.h"

namespace meldora {

// The ten patterns in two rows of five, at the middle card size; a click
// selects one.
class PatternGrid : public QWidget {
 public:
  explicit PatternGrid(int selected, QWidget* parent = nullptr);

  static constexpr int kImageWidth = 53;
  static constexpr int kImageHeight = 81;
  // Where pattern i lies: five to a row, 5 pixels apart and from the edges.
  static QRect ImageRect(int i);

  int Selected() const { return selected_; }
  void Select(int pattern);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::array<QPixmap, kBackPatterns> images_;
  int selected_;
};

// "Select Card Back Pattern".
class PatternDialog : public QDialog {
 public:
  explicit PatternDialog(int selected, QWidget* parent = nullptr);
  int Selected() const { return grid_->Selected(); }

 private:
  PatternGrid* grid_;
};

}  // namespace meldora
