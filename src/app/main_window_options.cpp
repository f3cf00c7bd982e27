// The options, card-back and sound dialogs of the main window, and its sounds and music.
#include <QApplication>
#include <QElapsedTimer>

#include "app/dialogs/customize_dialog.h"
#include "app/dialogs/decks_dialog.h"
#include "app/dialogs/form_helpers.h"
#include "app/dialogs/sound_dialog.h"
#include "app/main_window.h"
#include "services/audio/sdl_audio.h"
#include "store/paths.h"

namespace meldora {

namespace {

// The closing sound is heard to its end, but the program never hangs on it.
constexpr int kLongestExitSoundMs = 5000;
constexpr int kExitSoundPollMs = 20;

}  // namespace

// The sounds and music as stored, and the music started when it is on.
void MainWindow::StartMedia() {
  std::shared_ptr<AudioDevice> device = options_.audio ? options_.audio : std::make_shared<SdlAudioDevice>();
  // Songs and sounds are picked with dice of their own, so a seed replays the
  // same game with the sound on or off.
  const std::uint64_t mediaSeed =
      options_.seed ? *options_.seed + 1 : static_cast<std::uint64_t>(random_.Below(1 << 30));
  auto dice = std::make_unique<Random>(mediaSeed);
  media_ = std::make_unique<MediaPlayers>(
      device, std::move(dice), FindMediaFolders(),
      [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); });
  media_->Load(store_);
  if (options_.screenshotSize) media_->settings.sound = media_->settings.music = false;
  if (media_->settings.music) media_->NextMusic();
}

// After the closing sound, whatever else the exit does meanwhile.
void MainWindow::StopMediaAtExit() {
  QElapsedTimer waited;
  waited.start();
  while (media_->settings.sound && media_->EffectPlaying() && waited.elapsed() < kLongestExitSoundMs)
    WaitMs(kExitSoundPollMs);
}

void MainWindow::PlaySoundEvent(Sound sound) { media_->PlaySoundEvent(static_cast<int>(sound)); }

void MainWindow::miCustomizeClick() {
  if (engineBusy_) return;
  lastLayout_ = game_.state.geometry;
  CustomizeTarget target{.settings = settings_,
                         .options = game_.state.options,
                         .records = records_,
                         .store = store_,
                         .resolution = resolution_,
                         .maxResolution = maxResolution_,
                         .gameInProgress = game_.state.gameInProgress,
                         .networkGameActive = game_.state.networkGameActive,
                         .autosaveFile = DataDir() / kAutosaveFileName,
                         .applied = [this](int resolution) { ApplyOptions(resolution); }};
  CustomizeDialog dialog(std::move(target), customizePage_, this);
  CentreOn(&dialog, this);
  const int result = dialog.exec();
  customizePage_ = dialog.Page();
  if (result == QDialog::Accepted) ApplyOptions(dialog.Resolution());
}

// The options dialog's settings on the table: its colour, size and status bar.
void MainWindow::ApplyOptions(int resolution) {
  table_->SetBackground(settings_.background);
  ApplyResolution(resolution);
}

void MainWindow::miDecksClick() {
  if (engineBusy_) return;
  const auto takeOver = [this](const CardBacks& backs) {
    settings_.cardBacks = backs;
    LoadCardImages();
    table_->update();
  };
  DecksDialog dialog(store_, takeOver, this);
  if (dialog.exec() == QDialog::Accepted) takeOver(dialog.Backs());
}

void MainWindow::miSoundClick() {
  if (engineBusy_) return;
  SoundDialog dialog(*media_, store_, this);
  if (dialog.exec() == QDialog::Accepted) media_->TakeOver(dialog.Chosen());
}

}  // namespace meldora
