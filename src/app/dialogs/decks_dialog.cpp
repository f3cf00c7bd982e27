#include "app/dialogs/decks_dialog.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_helpers.h"
#include "app/dialogs/pattern_dialog.h"
#include "store/registry_meldora.h"

namespace meldora {

namespace {

constexpr QSize kPreviewSize(PatternGrid::kImageWidth, PatternGrid::kImageHeight);

}  // namespace

DecksDialog::DecksDialog(SettingsStore& store, std::function<void(const CardBacks&)> apply, QWidget* parent)
    : QDialog(parent), store_(store), apply_(std::move(apply)), backs_(LoadCardBacks(store)),
      preview_(new QLabel(this)), decks_(new QButtonGroup(this)), types_(new QButtonGroup(this)),
      bnApply_(Named(new QPushButton("&Apply", this), "bnApply")) {
  setObjectName("fmDeck");
  setWindowTitle("Select Card Back");

  auto* current = new QGroupBox("Current Cardback", this);
  current->setObjectName("gbCurrentCardback");
  preview_->setObjectName("imCardback");
  preview_->setFixedSize(kPreviewSize);
  auto* currentLayout = new QVBoxLayout(current);
  currentLayout->addWidget(preview_, 0, Qt::AlignCenter);

  QGroupBox* deckBox = RadioGroup("rgDeck", "Select Deck", {"Deck One", "Deck Two"}, decks_);
  QGroupBox* typeBox = RadioGroup("rgCardbackType", "Cardback Type",
                                  {"&Solid Color", "S&tandard Pattern", "C&ustom Pattern"}, types_);
  auto* change = Named(new QPushButton("&Change...", this), "bnChange");
  auto* ok = Named(new QPushButton("OK", this), "bnOK");
  auto* cancel = Named(new QPushButton("Cancel", this), "bnCancel");
  ok->setDefault(true);

  connect(decks_, &QButtonGroup::idClicked, this, [this](int deck) { rgDeckClick(deck); });
  connect(types_, &QButtonGroup::idClicked, this, [this](int kind) { rgCardbackTypeClick(kind); });
  connect(change, &QPushButton::clicked, this, [this] { bnChangeClick(); });
  connect(bnApply_, &QPushButton::clicked, this, [this] { bnApplyClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* choices = new QVBoxLayout;
  choices->addWidget(deckBox);
  choices->addWidget(typeBox);
  choices->addWidget(change, 0, Qt::AlignLeft);
  auto* top = new QHBoxLayout;
  top->addWidget(current);
  top->addLayout(choices);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(ButtonRow({ok, cancel, bnApply_}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  decks_->button(0)->setChecked(true);
  rgDeckClick(0);
}

void DecksDialog::showEvent(QShowEvent* event) {
  bnApply_->setEnabled(false);
  QDialog::showEvent(event);
}

QPixmap DecksDialog::Preview() const { return preview_->pixmap(); }

void DecksDialog::rgDeckClick(int deck) {
  deck_ = deck;
  types_->button(backs_[deck_].kind)->setChecked(true);
  ShowPreview();
}

void DecksDialog::rgCardbackTypeClick(int kind) {
  backs_[deck_].kind = kind;
  ShowPreview();
  Changed();
}

void DecksDialog::bnChangeClick() {
  CardBack& back = backs_[deck_];
  switch (back.kind) {
    case CardBack::kColor: {
      QColorDialog dialog(ColorFromStored(back.color), this);
      if (dialog.exec() != QDialog::Accepted) return;
      back.color = StoredFromColor(dialog.selectedColor());
      break;
    }
    case CardBack::kPattern: {
      PatternDialog dialog(back.pattern, this);
      if (dialog.exec() != QDialog::Accepted) return;
      back.pattern = dialog.Selected();
      break;
    }
    default: {
      QFileDialog dialog(this, "Open");
      dialog.setNameFilters({"Pictures (*.bmp *.png *.jpg *.jpeg *.svg)", "Bitmaps (*.bmp)", "All Files (*)"});
      dialog.setDefaultSuffix("bmp");
      dialog.setFileMode(QFileDialog::ExistingFile);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
      // A file that is not a picture leaves the back as it was.
      const QString file = dialog.selectedFiles().first();
      if (!IsPicture(file)) return;
      back.fileName = file;
      break;
    }
  }
  ShowPreview();
  Changed();
}

// The colour on a card with rounded corners on the dialog's own face, the
// pattern, or the picture stretched; a picture that cannot be read leaves the
// former preview.
void DecksDialog::ShowPreview() {
  const CardBack& back = backs_[deck_];
  if (back.kind == CardBack::kBitmapFile && !IsPicture(back.fileName) && !preview_->pixmap().isNull()) return;
  const qreal ratio = devicePixelRatioF();
  QPixmap image(kPreviewSize * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(palette().button().color());
  QPainter p(&image);
  DrawCardBack(p, QRectF(QPointF(0, 0), QSizeF(kPreviewSize)), back);
  p.end();
  preview_->setPixmap(image);
}

void DecksDialog::Changed() { bnApply_->setEnabled(true); }

bool DecksDialog::Store() {
  return SavedOrWarned(this, [this] { SaveCardBacks(store_, backs_); });
}

void DecksDialog::bnApplyClick() {
  if (!Store()) return;
  apply_(backs_);
  bnApply_->setEnabled(false);
  raise();
  activateWindow();
}

void DecksDialog::OKBtnClick() {
  if (Store()) accept();
}

}  // namespace meldora
