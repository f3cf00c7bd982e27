/*
 * Edits the sound and music settings held by a MediaPlayers object. The Sound page lists the
 * events in kSoundEventDefs order and, for the chosen one, its files. Add, Remove and Default
 * write straight into media_.events through Event(). After each change, ShowFiles refills the file
 * list from that event and UpdateButtons sets which buttons work. The on/off boxes and the music
 * choice live only in the controls until OK. Chosen() then gathers them, and SaveSoundSettings
 * stores them together with the events.
 */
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

// Local helper that turns stored std::string paths into text for the controls.
QString Qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SoundDialog::SoundDialog(MediaPlayers& media, SettingsStore& store, QWidget* parent)
    : QDialog(parent), media_(media), store_(store), pages_(new QTabWidget(this)) {
  setObjectName("fmSound");
  setWindowTitle(tr("Meldora Sound"));
  // The pages are built first because the setters below need the controls these builders create.
  pages_->addTab(BuildSoundPage(), tr("Sound"));
  pages_->addTab(BuildMusicPage(), tr("Music"));

  auto* ok = Named(new QPushButton(tr("OK"), this), "bnOK");
  auto* cancel = Named(new QPushButton(tr("Cancel"), this), "bnCancel");
  ok->setDefault(true);
  // OK goes through acceptChanges, so the dialog stays open when saving fails. Cancel only
  // rejects, and event edits already made stay in media_.events.
  connect(ok, &QPushButton::clicked, this, [this] { acceptChanges(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(ButtonRow({ok, cancel}));

  // The initial values come from the player's current settings, not from the store.
  const SoundSettings& settings = media_.settings;
  sound_->setChecked(settings.sound);
  music_->setChecked(settings.music);
  jukeboxFolder_->setText(Qs(settings.jukeboxDir));
  musicFile_->setText(Qs(settings.musicFile));
  (settings.musicType == kSingleMusicFile ? singleFile_ : jukebox_)->setChecked(true);
  // Choosing the first event fills the file list through the currentRowChanged connection made in
  // BuildSoundPage.
  eventList_->setCurrentRow(0);
}

QWidget* SoundDialog::BuildSoundPage() {
  auto* page = new QWidget;
  sound_ = Named(new QCheckBox(tr("&Sound Enabled"), page), "ckSound");

  auto* events = Named(new QGroupBox(tr("Meldora &Events"), page), "gbEvents");
  eventList_ = Named(new QListWidget(events), "lbEvents");
  NameAfter(eventList_, events->title());
  // Row i of the list stands for media_.events[i], because Event() indexes the events by the
  // current row.
  for (const SoundEventDef& def : kSoundEventDefs) eventList_->addItem(def.name);
  (new QVBoxLayout(events))->addWidget(eventList_);

  auto* associated = Named(new QGroupBox(tr("&Associated Sounds"), page), "gbAssociated");
  fileList_ = Named(new QListWidget(associated), "lbAssociated");
  NameAfter(fileList_, associated->title());
  // Catches key presses on the file list so that Insert and Delete act on it; see eventFilter.
  fileList_->installEventFilter(this);
  addButton_ = Named(new QPushButton(tr("&Add..."), associated), "bnAdd");
  playButton_ = Named(new QPushButton(tr("&Play"), associated), "bnPlay");
  removeButton_ = Named(new QPushButton(tr("&Remove"), associated), "bnRemove");
  defaultButton_ = Named(new QPushButton(tr("&Default"), associated), "bnDefault");
  auto* fileButtons = new QHBoxLayout;
  for (QPushButton* button : {addButton_, playButton_, removeButton_, defaultButton_}) fileButtons->addWidget(button);
  auto* associatedLayout = new QVBoxLayout(associated);
  associatedLayout->addWidget(fileList_);
  associatedLayout->addLayout(fileButtons);

  // Switching events refills the file list with its first file chosen.
  connect(eventList_, &QListWidget::currentRowChanged, this, [this] { showEventFiles(); });
  connect(fileList_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(addButton_, &QPushButton::clicked, this, [this] { addSoundFile(); });
  connect(playButton_, &QPushButton::clicked, this, [this] { playSoundFile(); });
  connect(removeButton_, &QPushButton::clicked, this, [this] { removeSoundFile(); });
  connect(defaultButton_, &QPushButton::clicked, this, [this] { restoreDefaultSounds(); });

  auto* lists = new QHBoxLayout;
  lists->addWidget(events);
  // Stretch factor 1 gives any extra width to the file list, not to the event list.
  lists->addWidget(associated, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(sound_);
  layout->addLayout(lists);
  return page;
}

QWidget* SoundDialog::BuildMusicPage() {
  auto* page = new QWidget;
  music_ = Named(new QCheckBox(tr("&Music Enabled"), page), "ckMusic");
  auto* type = Named(new QGroupBox(tr("Music &Type"), page), "gbMusicType");
  jukebox_ = Named(new QRadioButton(tr("&Jukebox Folder"), type), "ckJukebox");
  jukeboxFolder_ = Named(new QLineEdit(type), "edJukeboxDir");
  auto* jukeboxBrowse = Named(new QPushButton(tr("..."), type), "bnJukeboxDir");
  singleFile_ = Named(new QRadioButton(tr("&Single Music File"), type), "ckFile");
  musicFile_ = Named(new QLineEdit(type), "edMusicFile");
  auto* fileBrowse = Named(new QPushButton(tr("..."), type), "bnMusicFile");
  for (QPushButton* browse : {jukeboxBrowse, fileBrowse}) browse->setFixedWidth(32);
  connect(jukeboxBrowse, &QPushButton::clicked, this, [this] { chooseJukeboxFolder(); });
  connect(fileBrowse, &QPushButton::clicked, this, [this] { chooseMusicFile(); });

  auto* grid = new QGridLayout(type);
  grid->addWidget(jukebox_, 0, 0, 1, 2);
  grid->addWidget(jukeboxFolder_, 1, 0);
  grid->addWidget(jukeboxBrowse, 1, 1);
  grid->addWidget(singleFile_, 2, 0, 1, 2);
  grid->addWidget(musicFile_, 3, 0);
  grid->addWidget(fileBrowse, 3, 1);
  // Keeps the path fields at least 300 px wide so that long paths stay readable.
  grid->setColumnMinimumWidth(0, 300);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(music_);
  layout->addWidget(type);
  layout->addStretch();
  return page;
}

// With no event chosen (row -1), the first event is used, so the reference always names an
// element.
SoundEvent& SoundDialog::Event() { return media_.events[std::max(0, eventList_->currentRow())]; }

void SoundDialog::showEventFiles() { ShowFiles(0); }

// The event's files, with the one at select chosen.
void SoundDialog::ShowFiles(int select) {
  fileList_->clear();
  const SoundEvent& event = Event();
  for (int i = 0; i < event.count; ++i) fileList_->addItem(Qs(event.files[i]));
  // The row is clamped to the last file: select 5 with 3 files chooses row 2. An empty event
  // chooses -1, and UpdateButtons then disables Play and Remove.
  fileList_->setCurrentRow(event.count > 0 ? std::min(select, event.count - 1) : -1);
  UpdateButtons();
}

void SoundDialog::UpdateButtons() {
  const bool fileChosen = fileList_->currentRow() >= 0;
  // Add stops working once the event holds kMaxEventFiles files.
  addButton_->setEnabled(Event().count < kMaxEventFiles);
  playButton_->setEnabled(fileChosen);
  removeButton_->setEnabled(fileChosen);
}

void SoundDialog::addSoundFile() {
  // The Insert key reaches this method without the button, so the limit is checked again here.
  if (!addButton_->isEnabled()) return;
  QFileDialog dialog(this, tr("Select Sound File"));
  dialog.setNameFilters({"Sound Files (*.wav)", "All Files (*)"});
  dialog.setDefaultSuffix("wav");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // If Add refuses the file, the list is left as it is. Otherwise the new file, now last, is
  // chosen.
  if (!Event().Add(dialog.selectedFiles().first().toStdString())) return;
  ShowFiles(Event().count - 1);
}

// The last file is chosen next.
void SoundDialog::removeSoundFile() {
  const int row = fileList_->currentRow();
  if (row < 0) return;
  Event().Remove(row);
  // After removing the first of 3 files, row 1 (the new last) is chosen. Removing the only file
  // chooses -1.
  ShowFiles(Event().count - 1);
}

void SoundDialog::restoreDefaultSounds() {
  // Replaces the whole event, files and count, with that event's defaults.
  Event() = DefaultSoundEvent(eventList_->currentRow());
  ShowFiles(0);
}

void SoundDialog::playSoundFile() {
  // Plays the path as the list shows it. Nothing happens when no file is chosen.
  if (QListWidgetItem* item = fileList_->currentItem()) media_.PlayFile(item->text().toStdString());
}

void SoundDialog::chooseMusicFile() {
  const QString current = musicFile_->text();
  // A path with a '/' opens the browser in that file's folder; otherwise it opens in the music
  // folder media_ reports.
  const QString folder =
      current.contains('/') ? QFileInfo(current).absolutePath() : QString::fromStdString(media_.folders().music);
  QFileDialog dialog(this, tr("Select Music File"), folder);
  dialog.setNameFilters({"Music Files (*.mid)", "All Files (*)"});
  dialog.setDefaultSuffix("mid");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The name is kept as chosen: on this system a name in other letters is another file.
  musicFile_->setText(dialog.selectedFiles().first());
  // Choosing a file also switches the type to Single Music File, so the choice takes effect.
  singleFile_->setChecked(true);
}

void SoundDialog::chooseJukeboxFolder() {
  QFileDialog dialog(this, tr("Select Jukebox folder"), jukeboxFolder_->text());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  jukeboxFolder_->setText(dialog.selectedFiles().first());
  // Choosing a folder likewise selects the jukebox type.
  jukebox_->setChecked(true);
}

// Insert adds a file, Delete removes the chosen one.
bool SoundDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the file list are handled here. Returning true stops the list from also
  // acting on the key, and everything else goes to the base class.
  if (watched == fileList_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Insert) {
      addSoundFile();
      return true;
    }
    if (key == Qt::Key_Delete) {
      removeSoundFile();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

SoundSettings SoundDialog::Chosen() const {
  SoundSettings settings;
  settings.sound = sound_->isChecked();
  settings.music = music_->isChecked();
  settings.musicType = singleFile_->isChecked() ? kSingleMusicFile : kJukeboxFolder;
  settings.musicFile = musicFile_->text().toStdString();
  // The folder loses any trailing slash; the music file path is kept exactly as shown.
  settings.jukeboxDir = WithoutTrailingSlash(jukeboxFolder_->text().toStdString());
  return settings;
}

void SoundDialog::acceptChanges() {
  // Runs the save inside SavedOrWarned and closes the dialog only when that returns true.
  if (SavedOrWarned(this, [this] { SaveSoundSettings(store_, Chosen(), media_.events); })) accept();
}

}  // namespace meldora
