#include "app/dialogs/sound_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dialogs/dialog_helpers.h"

namespace meldora {

namespace {

QString Qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SoundDialog::SoundDialog(MediaPlayers& media, SettingsStore& store, QWidget* parent)
    : QDialog(parent), media_(media), store_(store), pages_(new QTabWidget(this)) {
  setObjectName("fmSound");
  setWindowTitle("Meldora Sound");
  pages_->addTab(BuildSoundPage(), "Sound");
  pages_->addTab(BuildMusicPage(), "Music");

  auto* ok = Named(new QPushButton("OK", this), "bnOK");
  auto* cancel = Named(new QPushButton("Cancel", this), "bnCancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(ButtonRow({ok, cancel}));

  const SoundSettings& settings = media_.settings;
  ckSound_->setChecked(settings.sound);
  ckMusic_->setChecked(settings.music);
  edJukeboxDir_->setText(Qs(settings.jukeboxDir));
  edMusicFile_->setText(Qs(settings.musicFile));
  (settings.musicType == kSingleMusicFile ? ckFile_ : ckJukebox_)->setChecked(true);
  lbEvents_->setCurrentRow(0);
}

QWidget* SoundDialog::BuildSoundPage() {
  auto* page = new QWidget;
  ckSound_ = Named(new QCheckBox("&Sound Enabled", page), "ckSound");

  auto* events = Named(new QGroupBox("Meldora &Events", page), "gbEvents");
  lbEvents_ = Named(new QListWidget(events), "lbEvents");
  for (const SoundEventDef& def : kSoundEventDefs) lbEvents_->addItem(def.name);
  (new QVBoxLayout(events))->addWidget(lbEvents_);

  auto* associated = Named(new QGroupBox("&Associated Sounds", page), "gbAssociated");
  lbAssociated_ = Named(new QListWidget(associated), "lbAssociated");
  lbAssociated_->installEventFilter(this);
  bnAdd_ = Named(new QPushButton("&Add...", associated), "bnAdd");
  bnPlay_ = Named(new QPushButton("&Play", associated), "bnPlay");
  bnRemove_ = Named(new QPushButton("&Remove", associated), "bnRemove");
  bnDefault_ = Named(new QPushButton("&Default", associated), "bnDefault");
  auto* fileButtons = new QHBoxLayout;
  for (QPushButton* button : {bnAdd_, bnPlay_, bnRemove_, bnDefault_}) fileButtons->addWidget(button);
  auto* associatedLayout = new QVBoxLayout(associated);
  associatedLayout->addWidget(lbAssociated_);
  associatedLayout->addLayout(fileButtons);

  connect(lbEvents_, &QListWidget::currentRowChanged, this, [this] { lbEventsClick(); });
  connect(lbAssociated_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(bnAdd_, &QPushButton::clicked, this, [this] { bnAddClick(); });
  connect(bnPlay_, &QPushButton::clicked, this, [this] { bnPlayClick(); });
  connect(bnRemove_, &QPushButton::clicked, this, [this] { bnRemoveClick(); });
  connect(bnDefault_, &QPushButton::clicked, this, [this] { bnDefaultClick(); });

  auto* lists = new QHBoxLayout;
  lists->addWidget(events);
  lists->addWidget(associated, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ckSound_);
  layout->addLayout(lists);
  return page;
}

QWidget* SoundDialog::BuildMusicPage() {
  auto* page = new QWidget;
  ckMusic_ = Named(new QCheckBox("&Music Enabled", page), "ckMusic");
  auto* type = Named(new QGroupBox("Music &Type", page), "gbMusicType");
  ckJukebox_ = Named(new QRadioButton("&Jukebox Folder", type), "ckJukebox");
  edJukeboxDir_ = Named(new QLineEdit(type), "edJukeboxDir");
  auto* jukeboxBrowse = Named(new QPushButton("...", type), "bnJukeboxDir");
  ckFile_ = Named(new QRadioButton("&Single Music File", type), "ckFile");
  edMusicFile_ = Named(new QLineEdit(type), "edMusicFile");
  auto* fileBrowse = Named(new QPushButton("...", type), "bnMusicFile");
  for (QPushButton* browse : {jukeboxBrowse, fileBrowse}) browse->setFixedWidth(32);
  connect(jukeboxBrowse, &QPushButton::clicked, this, [this] { bnJukeboxDirClick(); });
  connect(fileBrowse, &QPushButton::clicked, this, [this] { bnMusicFileClick(); });

  auto* grid = new QGridLayout(type);
  grid->addWidget(ckJukebox_, 0, 0, 1, 2);
  grid->addWidget(edJukeboxDir_, 1, 0);
  grid->addWidget(jukeboxBrowse, 1, 1);
  grid->addWidget(ckFile_, 2, 0, 1, 2);
  grid->addWidget(edMusicFile_, 3, 0);
  grid->addWidget(fileBrowse, 3, 1);
  grid->setColumnMinimumWidth(0, 300);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ckMusic_);
  layout->addWidget(type);
  layout->addStretch();
  return page;
}

SoundEvent& SoundDialog::Event() { return media_.events[std::max(0, lbEvents_->currentRow())]; }

void SoundDialog::lbEventsClick() { ShowFiles(0); }

// The event's files, with the one at select chosen.
void SoundDialog::ShowFiles(int select) {
  lbAssociated_->clear();
  const SoundEvent& event = Event();
  for (int i = 0; i < event.count; ++i) lbAssociated_->addItem(Qs(event.files[i]));
  lbAssociated_->setCurrentRow(event.count > 0 ? std::min(select, event.count - 1) : -1);
  UpdateButtons();
}

void SoundDialog::UpdateButtons() {
  const bool fileChosen = lbAssociated_->currentRow() >= 0;
  bnAdd_->setEnabled(Event().count < kMaxEventFiles);
  bnPlay_->setEnabled(fileChosen);
  bnRemove_->setEnabled(fileChosen);
}

void SoundDialog::bnAddClick() {
  if (!bnAdd_->isEnabled()) return;
  QFileDialog dialog(this, "Select Sound File");
  dialog.setNameFilters({"Sound Files (*.wav)", "All Files (*)"});
  dialog.setDefaultSuffix("wav");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!Event().Add(dialog.selectedFiles().first().toStdString())) return;
  ShowFiles(Event().count - 1);
}

// The last file is chosen next.
void SoundDialog::bnRemoveClick() {
  const int row = lbAssociated_->currentRow();
  if (row < 0) return;
  Event().Remove(row);
  ShowFiles(Event().count - 1);
}

void SoundDialog::bnDefaultClick() {
  Event() = DefaultSoundEvent(lbEvents_->currentRow());
  ShowFiles(0);
}

void SoundDialog::bnPlayClick() {
  if (QListWidgetItem* item = lbAssociated_->currentItem()) media_.PlayFile(item->text().toStdString());
}

void SoundDialog::bnMusicFileClick() {
  const QString current = edMusicFile_->text();
  const QString folder =
      current.contains('/') ? QFileInfo(current).absolutePath() : QString::fromStdString(media_.folders().music);
  QFileDialog dialog(this, "Select Music File", folder);
  dialog.setNameFilters({"Music Files (*.mid)", "All Files (*)"});
  dialog.setDefaultSuffix("mid");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The name is kept as chosen: on this system a name in other letters is another file.
  edMusicFile_->setText(dialog.selectedFiles().first());
  ckFile_->setChecked(true);
}

void SoundDialog::bnJukeboxDirClick() {
  QFileDialog dialog(this, "Select Jukebox folder", edJukeboxDir_->text());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edJukeboxDir_->setText(dialog.selectedFiles().first());
  ckJukebox_->setChecked(true);
}

// Insert adds a file, Delete removes the chosen one.
bool SoundDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbAssociated_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Insert) {
      bnAddClick();
      return true;
    }
    if (key == Qt::Key_Delete) {
      bnRemoveClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

SoundSettings SoundDialog::Chosen() const {
  SoundSettings settings;
  settings.sound = ckSound_->isChecked();
  settings.music = ckMusic_->isChecked();
  settings.musicType = ckFile_->isChecked() ? kSingleMusicFile : kJukeboxFolder;
  settings.musicFile = edMusicFile_->text().toStdString();
  settings.jukeboxDir = WithoutTrailingSlash(edJukeboxDir_->text().toStdString());
  return settings;
}

void SoundDialog::OKBtnClick() {
  if (SavedOrWarned(this, [this] { SaveSoundSettings(store_, Chosen(), media_.events); })) accept();
}

}  // namespace meldora
