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
  void lbEventsClick();
  void ShowFiles(int select);
  void UpdateButtons();
  void bnAddClick();
  void bnRemoveClick();
  void bnDefaultClick();
  void bnPlayClick();
  void bnMusicFileClick();
  void bnJukeboxDirClick();
  void OKBtnClick();
  SoundEvent& Event();

  MediaPlayers& media_;
  SettingsStore& store_;
  QTabWidget* pages_;
  QCheckBox* ckSound_;
  QListWidget* lbEvents_;
  QListWidget* lbAssociated_;
  QPushButton* bnAdd_;
  QPushButton* bnPlay_;
  QPushButton* bnRemove_;
  QPushButton* bnDefault_;
  QCheckBox* ckMusic_;
  QRadioButton* ckJukebox_;
  QRadioButton* ckFile_;
  QLineEdit* edJukeboxDir_;
  QLineEdit* edMusicFile_;
};

}  // namespace meldora
