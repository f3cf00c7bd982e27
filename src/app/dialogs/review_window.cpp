/*
 * Weighs the recorded decisions of a hand on a worker thread through QtConcurrent and ReviewHand.
 * Each result is posted back to the GUI thread as a queued call to Weighed, which adds a chart
 * point, a list row and progress. Choosing a list row marks that decision on the chart and shows
 * its position in PositionView. The Job is held by a shared_ptr by both the window and the worker,
 * so the decisions and the atomic cancel flag live as long as either. Cancel only sets the flag,
 * and the destructor waits for the worker before the window goes away.
 */
#include "app/dialogs/review_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>

#include "app/table/card_images.h"
#include "core/players/search/moves.h"

namespace meldora {

namespace {

// For example, a chance of 0.4567 becomes "45.7%", always with one decimal.
QString Percent(double chance) { return QString("%1%").arg(100 * chance, 0, 'f', 1); }

// Ok falls through to the blue after the switch, which also colours the played-chance line.
QColor VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      break;
    case Verdict::Mistake:
      return QColor(230, 140, 0);
    case Verdict::Blunder:
      return QColor(200, 0, 0);
  }
  return QColor(0, 110, 200);
}

// These captions are passed through tr in Weighed.
const char* VerdictCaption(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      break;
    case Verdict::Mistake:
      return "Mistake";
    case Verdict::Blunder:
      return "Blunder";
  }
  return "OK";
}

// Column positions in the decision list, in the order of the header labels.
enum Column { kNumber, kPlayed, kBest, kChance, kBestChance, kVerdict, kColumnCount };

// Small enough that a hand of thirty cards in one rank still fits the window.
constexpr QSize kCard(30, 46);
// Each rank column is a card's width plus 4 pixels: 34 pixels.
constexpr int kColumnStep = kCard.width() + 4;
// Cards in one column overlap, each 12 pixels below the one before.
constexpr int kStackStep = 12;
constexpr int kCaptionHeight = 18;

// Every how many decisions the axis is numbered, 1, 2, 5, 10, 20, ..., so
// that the numbers of a long hand do not run into one another.
int LabelStep(double spacing) {
  constexpr double kLabelWidth = 24;
  // With 5 pixels per decision the candidates go 1 (5 px), 2 (10 px), then 5 (25 px), and 5 is the
  // first to reach 24. From a step of 10000 on, the first candidate is returned whatever the
  // spacing.
  for (int step = 1;; step *= 10)
    for (const int factor : {1, 2, 5})
      if (spacing * step * factor >= kLabelWidth || step > 1000) return step * factor;
}

}  // namespace

// ---- The chart ----------------------------------------------------------------

ChanceChart::ChanceChart(int decisions, QWidget* parent) : QWidget(parent), points_(decisions) {
  // points_ starts as one empty optional per decision. Points that are still empty are skipped by
  // the line and the marks.
  setObjectName("chart");
  setMinimumSize(420, 180);
}

void ChanceChart::SetPoint(int decision, const DecisionReview& review) {
  // at() throws on a decision outside the count given to the constructor.
  points_.at(decision) = review;
  update();
}

void ChanceChart::Select(int decision) {
  selected_ = decision;
  update();
}

int ChanceChart::Points() const {
  return static_cast<int>(std::count_if(points_.begin(), points_.end(), [](const auto& p) { return p.has_value(); }));
}

// The margins leave 44 pixels on the left for the percentage labels and 24 below for the decision
// numbers.
QRectF ChanceChart::Plot() const { return QRectF(rect()).adjusted(44, 10, -14, -24); }

QPointF ChanceChart::At(int decision, double chance) const {
  const QRectF plot = Plot();
  // The first decision sits on the left edge and the last on the right. Keeping steps at least 1
  // stops a single decision from dividing by zero.
  const int steps = std::max(1, static_cast<int>(points_.size()) - 1);
  // For example, with a 400-pixel plot and 11 decisions, steps is 10, so decision 5 lands 200
  // pixels in. A chance of 1 maps to the top and 0 to the bottom.
  return {plot.left() + plot.width() * decision / steps, plot.bottom() - plot.height() * chance};
}

void ChanceChart::PaintGrid(QPainter& painter) const {
  const QRectF plot = Plot();
  painter.setPen(palette().color(QPalette::Mid));
  for (const double chance : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const double y = plot.bottom() - plot.height() * chance;
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString("%1%").arg(qRound(100 * chance)));
  }
  painter.setPen(palette().color(QPalette::WindowText));
  // Decision numbers shown are 1-based. Only multiples of the step are labelled, so that labels
  // are at least 24 pixels apart.
  const int every = LabelStep(plot.width() / std::max(1, static_cast<int>(points_.size()) - 1));
  for (size_t i = 0; i < points_.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (number % every != 0) continue;
    const QPointF x = At(static_cast<int>(i), 0);
    painter.drawText(QRectF(x.x() - 12, plot.bottom() + 4, 24, 16), Qt::AlignCenter, QString::number(number));
  }
  // While no row is selected (-1), no vertical marker is drawn.
  if (selected_ < 0) return;
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  const double x = At(selected_, 0).x();
  painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
}

// A line through the points weighed so far; a gap where one is still missing.
void ChanceChart::PaintLine(QPainter& painter, double DecisionReview::*chance, const QPen& pen) const {
  QPainterPath path;
  bool open = false;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (!points_[i]) {
      open = false;
      continue;
    }
    const QPointF at = At(static_cast<int>(i), (*points_[i]).*chance);
    if (open) path.lineTo(at);
    else path.moveTo(at);
    open = true;
  }
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

void ChanceChart::PaintMarks(QPainter& painter) const {
  for (size_t i = 0; i < points_.size(); ++i) {
    if (!points_[i]) continue;
    const DecisionReview& r = *points_[i];
    const QColor colour = VerdictColour(r.verdict);
    // Mistakes and blunders get larger dots than OK decisions so they stand out on the line.
    const double radius = r.verdict == Verdict::Ok ? 3 : 6;
    painter.setPen(QPen(colour.darker(), 1));
    painter.setBrush(colour);
    painter.drawEllipse(At(static_cast<int>(i), r.chance), radius, radius);
  }
}

void ChanceChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  // Order matters: the grid is painted first, then the dashed best-chance line, then the played
  // line, and the dots on top.
  PaintGrid(painter);
  PaintLine(painter, &DecisionReview::bestChance, QPen(palette().color(QPalette::Dark), 1.5, Qt::DashLine));
  PaintLine(painter, &DecisionReview::chance, QPen(VerdictColour(Verdict::Ok), 2));
  PaintMarks(painter);
}

// ---- The position ---------------------------------------------------------------

struct PositionView::Row {
  QString caption;
  // The pile belongs to the decision's GameState and is read only while that decision is shown.
  const CardPile* pile;
  std::vector<int> outlined;  // indexes into the pile
};

PositionView::PositionView(const CardImages& images, QWidget* parent) : QWidget(parent), images_(images) {
  setObjectName("position");
  // The widget is never narrower than all rank columns side by side.
  setMinimumWidth(kColumns * kColumnStep);
}

void PositionView::Show(const SeatDecision* decision) {
  // Only the pointer is kept. It points into the Job's decisions, which stay unchanged for the
  // window's life. updateGeometry is needed because sizeHint depends on the rows.
  decision_ = decision;
  updateGeometry();
  update();
}

std::vector<PositionView::Row> PositionView::Rows() const {
  if (!decision_) return {};
  const GameState& s = decision_->view;
  Row opponent{tr("Opponent's melds"), &s.opponentMelds, {}};
  Row melds{tr("Your melds"), &s.humanMelds, {}};
  Row hand{tr("Your hand"), &s.humanHand, {}};
  // Only hand and meld targets are outlined, so the opponent's row never is.
  for (const ClickTarget& target : OutlineOf(s, decision_->played)) {
    if (target.place == ClickTarget::Place::Hand) hand.outlined.push_back(target.index);
    if (target.place == ClickTarget::Place::Melds) melds.outlined.push_back(target.index);
  }
  return {opponent, melds, hand};
}

// The cards of a row in their rank columns, as the table lays them; returns
// the height it took.
int PositionView::PaintRow(QPainter& painter, const Row& row, int top) const {
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, top, width(), kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter, row.caption);
  top += kCaptionHeight;
  const GameState& s = decision_->view;
  // stacked counts the cards already placed in each rank column and gives the next card's vertical
  // offset.
  std::array<int, kColumns> stacked{};
  for (int i = 0; i < row.pile->count; ++i) {
    const Card& card = row.pile->cards[i];
    const int column = MeldColumnOf(s, card);
    const QRect place(QPoint(column * kColumnStep, top + stacked[column]++ * kStackStep), kCard);
    const QPixmap& face = images_.Face(card.code);
    // Without a face image, a white box with the card's short name takes its place.
    if (face.isNull()) {
      painter.fillRect(place, Qt::white);
      painter.drawRect(place);
      painter.drawText(place.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(CardShortName(card.code)));
    } else {
      painter.drawPixmap(place, face);
    }
    if (std::find(row.outlined.begin(), row.outlined.end(), i) == row.outlined.end()) continue;
    painter.save();
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(place.adjusted(-1, -1, 1, 1));
    painter.restore();
  }
  // RowHeight repeats the same column count, so the height returned matches what was painted.
  return RowHeight(row);
}

// An empty row keeps a card's height, so that the rows stay where they were
// from one decision to the next.
int PositionView::RowHeight(const Row& row) const {
  std::array<int, kColumns> stacked{};
  for (int i = 0; i < row.pile->count; ++i) ++stacked[MeldColumnOf(decision_->view, row.pile->cards[i])];
  // For example, three cards in one column give 18 + 46 + 2 * 12 + 6 = 94. An empty row counts as
  // one card tall: 70.
  const int tallest = std::max(1, *std::max_element(stacked.begin(), stacked.end()));
  return kCaptionHeight + kCard.height() + (tallest - 1) * kStackStep + 6;
}

QSize PositionView::sizeHint() const {
  int height = 0;
  for (const Row& row : Rows()) height += RowHeight(row);
  // At least three empty rows tall, 3 * 70 = 210, even before a decision is shown.
  return {kColumns * kColumnStep, std::max(height, 3 * (kCaptionHeight + kCard.height() + 6))};
}

void PositionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int top = 0;
  for (const Row& row : Rows()) top += PaintRow(painter, row, top);
}

// ---- The window ---------------------------------------------------------------

// What the worker thread reads: the decisions, never changed once the review
// runs, and the flag that stops it.
struct ReviewWindow::Job {
  std::vector<SeatDecision> decisions;
  // Set from the GUI thread and handed to the worker through ReviewSettings::cancel, hence atomic.
  std::atomic<bool> cancel{false};
};

ReviewWindow::ReviewWindow(std::vector<SeatDecision> decisions, const CardImages& images,
                           const ReviewSettings& settings, QWidget* parent)
    : QDialog(parent), job_(std::make_shared<Job>()) {
  setObjectName("fmReview");
  setWindowTitle(tr("Hand Review"));
  job_->decisions = std::move(decisions);
  const int total = static_cast<int>(job_->decisions.size());

  chart_ = new ChanceChart(total, this);
  list_ = new QTreeWidget(this);
  list_->setObjectName("lvDecisions");
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({tr("#"), tr("Played"), tr("Best"), tr("Chance"), tr("Best chance"), tr("Verdict")});
  // The moves share what the figures leave, cut short where they must (the
  // whole text is the tooltip), so the verdict never scrolls out of sight.
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(false);
  // Only the two move columns stretch. The figure columns and the verdict keep their content
  // width.
  for (const int column : {kPlayed, kBest}) list_->header()->setSectionResizeMode(column, QHeaderView::Stretch);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  position_ = new PositionView(images, this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("pbReview");
  progress_->setRange(0, total);
  progress_->setValue(0);
  state_ = new QLabel(tr("Weighing your decisions..."), this);
  state_->setObjectName("lbState");
  cancel_ = new QPushButton(tr("&Cancel"), this);
  cancel_->setObjectName("bnCancel");
  auto* close = new QPushButton(tr("&Close"), this);
  close->setObjectName("bnClose");

  auto* top = new QHBoxLayout;
  top->addWidget(list_, 3);
  top->addWidget(position_, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(state_);
  bottom->addWidget(progress_, 1);
  bottom->addWidget(cancel_);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chart_, 1);
  layout->addLayout(top, 2);
  layout->addLayout(bottom);

  // Room for the list's six columns beside a hand in fourteen rank columns.
  resize(1000, 640);

  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowDecision(); });
  // Connected before Start sets the future, so the finished signal cannot be missed.
  connect(&watcher_, &QFutureWatcher<void>::finished, this, [this] { Finished(); });
  Start(settings);
}

ReviewWindow::~ReviewWindow() {
  // The flag is set before waiting; the worker was handed it through weighing.cancel.
  Cancel();
  watcher_.waitForFinished();
}

void ReviewWindow::hideEvent(QHideEvent* event) {
  // Hiding ends the review for good, because Start is called only from the constructor.
  Cancel();
  QDialog::hideEvent(event);
}

void ReviewWindow::Start(const ReviewSettings& settings) {
  // A copy, so the caller's settings are left alone while the cancel pointer goes to this Job's
  // flag.
  ReviewSettings weighing = settings;
  weighing.cancel = &job_->cancel;
  // The window outlives the worker (its destructor waits for it), so a
  // result posted to it always finds it.
  const ReviewProgress arrived = [this](int done, int, const DecisionReview& review) {
    // done is turned into a 0-based index. The lambda holds its own copy of review, since the
    // worker's object may be gone when the queued call runs.
    QMetaObject::invokeMethod(this, [this, done, review] { Weighed(done - 1, review); }, Qt::QueuedConnection);
  };
  working_ = true;
  // The worker captures its own shared_ptr to the Job and copies of the settings and callback.
  watcher_.setFuture(QtConcurrent::run([job = job_, weighing, arrived] { ReviewHand(job->decisions, weighing, arrived); }));
}

// ShowDecision uses a row's position as its decision index, so rows must be appended in decision
// order for the two to match.
void ReviewWindow::Weighed(int number, const DecisionReview& review) {
  chart_->SetPoint(number, review);
  auto* item = new QTreeWidgetItem(list_);
  item->setText(kNumber, QString::number(number + 1));
  item->setText(kPlayed, QString::fromStdString(review.playedText));
  item->setText(kBest, QString::fromStdString(review.bestText));
  for (const int column : {kPlayed, kBest}) item->setToolTip(column, item->text(column));
  item->setText(kChance, Percent(review.chance));
  item->setText(kBestChance, Percent(review.bestChance));
  item->setText(kVerdict, tr(VerdictCaption(review.verdict)));
  item->setForeground(kVerdict, VerdictColour(review.verdict));
  for (const int column : {kNumber, kChance, kBestChance}) item->setTextAlignment(column, Qt::AlignRight);
  progress_->setValue(number + 1);
  // The first result to arrive becomes the current row, which through currentItemChanged shows its
  // position and chart marker.
  if (!list_->currentItem()) list_->setCurrentItem(item);
}

void ReviewWindow::Finished() {
  working_ = false;
  cancel_->setEnabled(false);
  // Fewer rows than decisions means the worker stopped early, which is reported as a cancelled
  // review.
  const bool whole = list_->topLevelItemCount() == static_cast<int>(job_->decisions.size());
  state_->setText(whole ? tr("Review finished.") : tr("Review cancelled."));
}

void ReviewWindow::Cancel() { job_->cancel = true; }

void ReviewWindow::ShowDecision() {
  QTreeWidgetItem* item = list_->currentItem();
  const int number = item ? list_->indexOfTopLevelItem(item) : -1;
  chart_->Select(number);
  // A null decision clears the position view, and -1 removes the chart's marker.
  position_->Show(number < 0 ? nullptr : &job_->decisions[static_cast<size_t>(number)]);
}

}  // namespace meldora
