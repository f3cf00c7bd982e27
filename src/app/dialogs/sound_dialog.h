#pragma once

#include <QDialog>

#include "services/audio/media_players.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace meldora {

class SettingsStore;

// "Meldora Sound": sounds on and off and the files of each event on one page,
// music on and off and where it comes from on the other. The events are
// edited in place: "&Add...", "&Remove" and "&Default" change what the game
// plays at once, even when the dialog is then cancelled; only OK stores them.
class SoundDialog : public QDialog {
 public:
  SoundDialog(MediaPlayers& media, SettingsStore& store, QWidget* parent = nullptr);

  // The settings as the controls show them.
  SoundSettings Chosen() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildSoundPage();
  QWidget* BuildMusicPage();
  void showEventFiles();
  void ShowFiles(int select);
  void UpdateButtons();
  void addSoundFile();
  void removeSoundFile();
  void restoreDefaultSounds();
  void playSoundFile();
  void chooseMusicFile();
  void chooseJukeboxFolder();
  void acceptChanges();
  SoundEvent& Event();

  MediaPlayers& media_;
  SettingsStore& store_;
  QTabWidget* pages_;
  QCheckBox* sound_;
  QListWidget* eventList_;
  QListWidget* fileList_;
  QPushButton* addButton_;
  QPushButton* playButton_;
  QPushButton* removeButton_;
  QPushButton* defaultButton_;
  QCheckBox* music_;
  QRadioButton* jukebox_;
  QRadioButton* singleFile_;
  QLineEdit* jukeboxFolder_;
  QLineEdit* musicFile_;
};

}  // namespace meldora
