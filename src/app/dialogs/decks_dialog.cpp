/*
 * Edits the backs of both packs on a working copy loaded from the settings store. Choosing a deck
 * shows that deck's kind and preview; choosing a kind, or a new colour, pattern or picture, alters
 * only the copy and enables "&Apply". Store writes both backs through SavedOrWarned. "&Apply" then
 * hands them to the table through the apply callback, OK closes once they are stored, and Cancel
 * drops the copy. deck_ names the back that the kind buttons and "&Change..." act on, so showDeck
 * sets it before either is used.
 */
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
#include "store/settings_store.h"

namespace meldora {

namespace {

// The preview has the size of a pattern's image in logical pixels; ShowPreview scales the pixmap
// itself by the screen's ratio.
constexpr QSize kPreviewSize(PatternGrid::kImageWidth, PatternGrid::kImageHeight);

}  // namespace

// backs_ is read from the store once, here; every edit goes to this copy until Store writes it
// back.
DecksDialog::DecksDialog(SettingsStore& store, std::function<void(const CardBacks&)> apply, QWidget* parent)
    : QDialog(parent), store_(store), apply_(std::move(apply)), backs_(LoadCardBacks(store)),
      preview_(new QLabel(this)), decks_(new QButtonGroup(this)), types_(new QButtonGroup(this)),
      applyButton_(Named(new QPushButton(tr("&Apply"), this), "bnApply")) {
  setObjectName("fmDeck");
  setWindowTitle(tr("Select Card Back"));

  auto* current = new QGroupBox(tr("Current Cardback"), this);
  current->setObjectName("gbCurrentCardback");
  preview_->setObjectName("imCardback");
  preview_->setFixedSize(kPreviewSize);
  auto* currentLayout = new QVBoxLayout(current);
  currentLayout->addWidget(preview_, 0, Qt::AlignCenter);

  QGroupBox* deckBox = RadioGroup("rgDeck", "Select Deck", {"Deck One", "Deck Two"}, decks_);
  QGroupBox* typeBox = RadioGroup("rgCardbackType", "Cardback Type",
                                  {"&Solid Color", "S&tandard Pattern", "C&ustom Pattern"}, types_);
  auto* change = Named(new QPushButton(tr("&Change..."), this), "bnChange");
  auto* ok = Named(new QPushButton(tr("OK"), this), "bnOK");
  auto* cancel = Named(new QPushButton(tr("Cancel"), this), "bnCancel");
  ok->setDefault(true);

  connect(decks_, &QButtonGroup::idClicked, this, [this](int deck) { showDeck(deck); });
  connect(types_, &QButtonGroup::idClicked, this, [this](int kind) { setBackKind(kind); });
  connect(change, &QPushButton::clicked, this, [this] { changeBack(); });
  connect(applyButton_, &QPushButton::clicked, this, [this] { applyChanges(); });
  connect(ok, &QPushButton::clicked, this, [this] { acceptChanges(); });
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
  layout->addLayout(ButtonRow({ok, cancel, applyButton_}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Deck one is checked and shown first, so deck_, the kind button and the preview agree before
  // the dialog opens.
  decks_->button(0)->setChecked(true);
  showDeck(0);
}

void DecksDialog::showEvent(QShowEvent* event) {
  // "&Apply" starts disabled each time the dialog is shown; Changed enables it after the first
  // edit.
  applyButton_->setEnabled(false);
  QDialog::showEvent(event);
}

QPixmap DecksDialog::Preview() const { return preview_->pixmap(); }

void DecksDialog::showDeck(int deck) {
  deck_ = deck;
  // The stored kind picks its radio button by id, since RadioGroup numbers the three buttons from
  // 0 in order.
  types_->button(backs_[deck_].kind)->setChecked(true);
  ShowPreview();
}

void DecksDialog::setBackKind(int kind) {
  // Only the kind changes: the colour, pattern and file kept for the other kinds stay, so
  // switching back brings them back.
  backs_[deck_].kind = kind;
  ShowPreview();
  Changed();
}

void DecksDialog::changeBack() {
  CardBack& back = backs_[deck_];
  // The dialog that opens follows the back's current kind; any kind other than colour or pattern
  // is treated as a picture file.
  switch (back.kind) {
    case CardBack::kColor: {
      QColorDialog dialog(ColorFromStored(back.color), this);
      // A cancelled dialog returns before ShowPreview and Changed, so neither the preview nor
      // "&Apply" changes.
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
      QFileDialog dialog(this, tr("Open"));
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
  // When nothing has been shown yet, a preview is drawn even for a picture that cannot be read.
  if (back.kind == CardBack::kBitmapFile && !IsPicture(back.fileName) && !preview_->pixmap().isNull()) return;
  // The pixmap has device pixels (twice the size at a ratio of 2) but is drawn in logical
  // coordinates, so it stays sharp on dense screens.
  const qreal ratio = devicePixelRatioF();
  QPixmap image(kPreviewSize * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(palette().button().color());
  QPainter p(&image);
  DrawCardBack(p, QRectF(QPointF(0, 0), QSizeF(kPreviewSize)), back);
  p.end();
  preview_->setPixmap(image);
}

void DecksDialog::Changed() { applyButton_->setEnabled(true); }

// False when the store refused the write, after the player has been warned.
bool DecksDialog::Store() {
  return SavedOrWarned(this, [this] { SaveCardBacks(store_, backs_); });
}

void DecksDialog::applyChanges() {
  // The table gets the backs only once they are saved; a failed save leaves "&Apply" enabled.
  if (!Store()) return;
  apply_(backs_);
  applyButton_->setEnabled(false);
  // Brings the dialog back in front of the main window once the table has redrawn.
  raise();
  activateWindow();
}

void DecksDialog::acceptChanges() {
  // When storing fails the dialog stays open, with the edits kept.
  if (Store()) accept();
}

}  // namespace meldora
