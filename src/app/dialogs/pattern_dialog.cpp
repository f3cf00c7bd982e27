/*
 * Renders each card-back pattern once into a pixmap at the widget's device pixel ratio, then
 * paints the pixmaps in a grid of kPerRow columns and tints and frames the selected one. Mouse
 * presses and arrow keys all go through Select, which clamps the index to the patterns there are.
 * A double click also accepts the enclosing dialog. PatternDialog hosts the grid beside OK and
 * Cancel and reads the choice back from the grid's Selected.
 */
#include "app/dialogs/pattern_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/dialog_helpers.h"

namespace meldora {

namespace {

constexpr int kGap = 5;
constexpr int kPerRow = 5;

// The pixmap is sized in device pixels, and the painter then works in logical ones once the ratio
// is set. The transparent fill keeps whatever DrawCardBack leaves unpainted see-through.
QPixmap PatternImage(int pattern, qreal ratio) {
  QPixmap image(QSize(PatternGrid::kImageWidth, PatternGrid::kImageHeight) * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  CardBack back;
  back.kind = CardBack::kPattern;
  back.pattern = pattern;
  DrawCardBack(p, QRectF(0, 0, PatternGrid::kImageWidth, PatternGrid::kImageHeight), back);
  return image;
}

}  // namespace

PatternGrid::PatternGrid(int selected, QWidget* parent)
    : QWidget(parent), selected_(std::clamp(selected, 0, kBackPatterns - 1)) {
  setObjectName("pbPatterns");
  setFocusPolicy(Qt::StrongFocus);
  for (int i = 0; i < kBackPatterns; ++i) images_[i] = PatternImage(i, devicePixelRatioF());
  // A fixed size means the layout can never stretch the grid away from the rectangles that
  // ImageRect computes.
  setFixedSize(sizeHint());
}

// For example, i = 7 lies in column 2, row 1, which gives x = 2 * (53 + 5) + 5 = 121 and y = 1 *
// (81 + 5) + 5 = 91.
QRect PatternGrid::ImageRect(int i) {
  return {(i % kPerRow) * (kImageWidth + kGap) + kGap, (i / kPerRow) * (kImageHeight + kGap) + kGap, kImageWidth,
          kImageHeight};
}

QSize PatternGrid::sizeHint() const {
  const QRect last = ImageRect(kBackPatterns - 1);
  // QRect::right() and bottom() are the last pixel inside the rectangle, hence the + 1 before the
  // closing gap.
  return {last.right() + 1 + kGap, last.bottom() + 1 + kGap};
}

void PatternGrid::Select(int pattern) {
  // Clamping makes arrow moves past either end stop there, so Up from pattern 2 asks for -3 and
  // selects 0.
  selected_ = std::clamp(pattern, 0, kBackPatterns - 1);
  update();
}

// The selected pattern shows through the highlight colour, as a selected
// item of a list does, and is framed in it.
void PatternGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kBackPatterns; ++i) {
    const QRect area = ImageRect(i);
    p.drawPixmap(area, images_[i]);
    // The frame is drawn 2 pixels outside the image, inside the 5-pixel gap. save and restore keep
    // the opacity and pen from reaching the images painted after it.
    if (i != selected_) continue;
    p.save();
    p.setOpacity(0.5);
    p.fillRect(area, palette().highlight());
    p.setOpacity(1);
    p.setPen(QPen(palette().highlight(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(area).adjusted(-2, -2, 2, 2));
    p.restore();
  }
}

void PatternGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press in a gap matches no rectangle and leaves the selection as it was.
  for (int i = 0; i < kBackPatterns; ++i)
    if (ImageRect(i).contains(event->position().toPoint())) Select(i);
}

// A double click on a pattern takes it.
void PatternGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // Selecting again makes sure the pattern under the double click is the one taken. Outside a
  // QDialog the double click only selects.
  mousePressEvent(event);
  if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
}

void PatternGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: Select(selected_ - 1); break;
    case Qt::Key_Right: Select(selected_ + 1); break;
    case Qt::Key_Up: Select(selected_ - kPerRow); break;
    case Qt::Key_Down: Select(selected_ + kPerRow); break;
    // Other keys are left to the base class, which lets them travel up to the dialog, so Enter and
    // Escape still accept and reject.
    default: QWidget::keyPressEvent(event); break;
  }
}

PatternDialog::PatternDialog(int selected, QWidget* parent) : QDialog(parent), grid_(new PatternGrid(selected, this)) {
  setObjectName("fmPattern");
  setWindowTitle(tr("Select Card Back Pattern"));
  NameAfter(grid_, windowTitle());
  auto* ok = Named(new QPushButton(tr("OK"), this), "bnOK");
  auto* cancel = Named(new QPushButton(tr("Cancel"), this), "bnCancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(ButtonRow({ok, cancel}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // With focus on the grid, the arrow keys work as soon as the dialog opens.
  grid_->setFocus();
}

}  // namespace meldora
