#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/players/search/review.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace meldora {

class CardImages;

// The player's chance to win after each decision, the move played against the
// move the search preferred; mistakes and blunders are marked. Points arrive
// one by one while the review runs, so the chart fills in.
class ChanceChart : public QWidget {
 public:
  explicit ChanceChart(int decisions, QWidget* parent = nullptr);

  void SetPoint(int decision, const DecisionReview& review);
  void Select(int decision);
  int Points() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF Plot() const;
  QPointF At(int decision, double chance) const;
  void PaintGrid(QPainter& painter) const;
  void PaintLine(QPainter& painter, double DecisionReview::*chance, const QPen& pen) const;
  void PaintMarks(QPainter& painter) const;

  std::vector<std::optional<DecisionReview>> points_;
  int selected_ = -1;
};

// The position a decision was taken in: the player's hand and both sides'
// melds as they lay, in their rank columns, with the cards the move played
// outlined.
class PositionView : public QWidget {
 public:
  explicit PositionView(const CardImages& images, QWidget* parent = nullptr);

  void Show(const SeatDecision* decision);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Row;
  std::vector<Row> Rows() const;
  int PaintRow(QPainter& painter, const Row& row, int top) const;
  int RowHeight(const Row& row) const;

  const CardImages& images_;
  const SeatDecision* decision_ = nullptr;
};

// Review Hand: each recorded decision of the hand weighed by the search, off
// the GUI thread and one at a time, on copies of the positions; the game is
// never touched. Hiding the window stops the review.
class ReviewWindow : public QDialog {
 public:
  ReviewWindow(std::vector<SeatDecision> decisions, const CardImages& images, const ReviewSettings& settings,
               QWidget* parent = nullptr);
  ~ReviewWindow() override;

  // Until the last decision weighed is shown, or the review has stopped.
  bool Working() const { return working_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  struct Job;
  void Start(const ReviewSettings& settings);
  void Weighed(int number, const DecisionReview& review);
  void Finished();
  void Cancel();
  void ShowDecision();

  std::shared_ptr<Job> job_;
  QFutureWatcher<void> watcher_;
  ChanceChart* chart_ = nullptr;
  QTreeWidget* list_ = nullptr;
  PositionView* position_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* state_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool working_ = false;
};

}  // namespace meldora
