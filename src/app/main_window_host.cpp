// The window as the engine's host: every effect the rules ask for.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialogs/form_helpers.h"
#include "app/dialogs/highscores_dialog.h"
#include "app/dialogs/score_windows.h"
#include "app/main_window.h"
#include "app/network_match.h"
#include "app/table/motion.h"
#include "app/table/status_panels.h"
#include "app/table/whose_turn.h"
#include "app/web_links.h"
#include "services/audio/sdl_audio.h"
#include "services/netplay/network_play.h"
#include "store/paths.h"

namespace meldora {

namespace {

// The closing sound is heard to its end, but the program never hangs on it.
constexpr int kLongestExitSoundMs = 5000;
// Waiting 20 ms per round within the 5000 ms limit gives at most about 250 rounds before the exit
// goes on.
constexpr int kExitSoundPollMs = 20;

// True only when the top of Qt's override-cursor stack is a wait cursor, which lets a caller push
// its own wait cursor only when none is showing.
bool BusyCursorShown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

// The value after the switch covers any MessageKind outside the four listed, such as an integer
// cast to the enum.
QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// ---- Motion and painting -------------------------------------------------------

void MainWindow::WaitMs(int ms) {
  // Zero or a negative time returns at once, without starting a nested loop.
  if (ms <= 0) return;
  // The nested loop delivers repaints, timers and other events until the single-shot timer quits
  // it, so code run meanwhile can call back into this window.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void MainWindow::AnimateCard(const Card& card, int fromX, int fromY, int toX, int toY, bool blink) {
  // A flight asked for while one runs, for instance from an event handled inside WaitMs, is
  // skipped, not queued.
  if (animating_) return;
  animating_ = true;
  // The wait cursor is pushed only when none is on top, so the restore at the end pops exactly
  // what was pushed here.
  const bool showBusy = !BusyCursorShown();
  if (showBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPoint target(toX, toY);
  if (settings_.cardMovement) {
    // Example: from (0,0) to (100,50) in 4 steps gives dx 25 and dy 12.5; the frames show (0,0),
    // (25,13), (50,25) and (75,38), since lround rounds halves away from zero.
    const int steps = FlightSteps(settings_.cardSpeed);
    const double dx = static_cast<double>(toX - fromX) / steps;
    const double dy = static_cast<double>(toY - fromY) / steps;
    double x = fromX;
    double y = fromY;
    // The last position shown is one step short of the target.
    for (int i = 0; i < steps; ++i) {
      table_->ShowOverlay({card, QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))), target});
      WaitMs(kFlightFrameMs);
      x += dx;
      y += dy;
    }
    // The overlay goes once the flight is over, so the table draws the card again where the game
    // state puts it.
    table_->HideOverlay();
  }
  // The blink shows the card at the target with the flag set; PauseMs pushes a wait cursor of its
  // own on top of any pushed here.
  if (blink) {
    table_->ShowOverlay({card, target, target, true});
    PauseMs(settings_.blinkMs);
    table_->HideOverlay();
  }
  animating_ = false;
  if (showBusy) QApplication::restoreOverrideCursor();
}

// Override cursors form a stack in Qt, so this push and the restore below balance even inside a
// flight.
void MainWindow::PauseMs(int ms) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  WaitMs(ms);
  QApplication::restoreOverrideCursor();
}

// The Host passes the height before the width, while QRect takes the width first, hence the
// swapped order.
void MainWindow::RepaintRect(int x, int y, int height, int width) { table_->RepaintTableRect(QRect(x, y, width, height)); }

// update() schedules a paint for the event loop instead of painting at once.
void MainWindow::RepaintTable() { table_->update(); }

void MainWindow::ProcessPendingEvents() { QApplication::processEvents(); }

// Each true must be matched by a later false, because every true pushes one more cursor on Qt's
// stack.
void MainWindow::SetBusy(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// Step 5 of the paint: both sides' melded points and totals.
void MainWindow::TablePainted() {
  // Panel 2 shows the melded points; while the count with the second argument true is below the
  // minimum, the minimum follows in brackets, e.g. 30 melded against a minimum of 50 shows "30
  // (50)".
  GameState& s = game_.state;
  const int melded = HumanMeldPoints(s, false);
  QString meldText = QString::number(melded);
  if (HumanMeldPoints(s, true) < s.humanMinimumMeld) meldText += QString(" (%1)").arg(s.humanMinimumMeld);
  panels_->SetText(2, meldText);
  panels_->SetText(3, QString::number(s.opponentMeldPoints));
  panels_->SetText(4, QString::number(s.humanTotal));
  panels_->SetText(5, QString::number(s.opponentTotal));
}

// ---- Status bar and controls -----------------------------------------------------

void MainWindow::ShowPhase(int phase, const GameState& state) {
  // The phase message replaces any menu hint on the status bar, so the flag saying a hint is shown
  // drops.
  hintShown_ = false;
  panels_->ShowMessage(Qs(PhaseText(state, static_cast<Phase>(phase))));
  // The key focus cue follows the phase.
  table_->update();
}

void MainWindow::ShowStatusError(int /*index*/, const std::string& text) { panels_->ShowError(Qs(text)); }

// Only the status tip of the rules action changes, so the hint shows when that menu item is
// hovered.
void MainWindow::SetRulesHint(const std::string& hint) { actions_.rules->setStatusTip(LongHint(Qs(hint))); }

void MainWindow::EnableUndo(bool enabled) {
  actions_.undoMeld->setEnabled(enabled);
  actions_.undoAll->setEnabled(enabled);
}

// The menu item is enabled only when the button is both visible and enabled, so a hidden button
// cannot be reached through the menu.
void MainWindow::ShowEndHand(bool visible, bool enabled) {
  table_->EndHandButton()->setVisible(visible);
  table_->EndHandButton()->setEnabled(enabled);
  actions_.endHand->setEnabled(visible && enabled);
}

// ---- Dialogs -------------------------------------------------------------------

Answer MainWindow::MessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
  // Only YesNo makes a question; any other Buttons value shows OK and answers Ok however the box
  // was closed.
  const bool question = buttons == Buttons::YesNo;
  QMessageBox box(IconOf(kind), "Meldora", MessageLines(text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
  const int answer = box.exec();
  if (!question) return Answer::Ok;
  // Closing a question with Escape or the title bar gives a result other than Yes, which counts as
  // No.
  return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// A cancel returns the proposal unchanged, so the caller cannot tell it apart from accepting the
// proposal.
std::string MainWindow::InputBox(const std::string& title, const std::string& prompt, const std::string& proposal) {
  QInputDialog box(this);
  box.setWindowTitle(Qs(title));
  box.setLabelText(Qs(prompt));
  box.setTextValue(Qs(proposal));
  box.adjustSize();  // the box builds its layout when first measured
  // The widening comes after adjustSize, once the layout has its measured size.
  WidenToTitle(&box);
  return box.exec() == QDialog::Accepted ? box.textValue().toStdString() : proposal;
}

void MainWindow::ShowWhoseTurn(const std::string& text) {
  // A window whose timer still runs is removed first, so at most one whose-turn window is shown at
  // a time.
  if (whoseTurnTimer_.isActive()) HideWhoseTurn();
  // Not "is the main window active": after a hand the deal follows the
  // scoring window at once, before the main window is active again.
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  // The window deletes itself on close, and whoseTurn_ is a QPointer, so it reads null once the
  // window is gone.
  auto* window = new WhoseTurnWindow(Qs(text), this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  CentreOn(window, this);
  window->show();
  whoseTurn_ = window;
  // An active timer is what ShowWhoseTurn takes as a window still showing.
  whoseTurnTimer_.start(kWhoseTurnMs);
}

void MainWindow::ShowScoring(const HandResultView& view) {
  std::function<void()> review;
  // The review callback is set only when the running hand has recorded decisions; otherwise an
  // empty function is passed.
  if (!record_.decisions().empty()) review = [this] { showReview(); };
  if (ScoringWindow(view, this, review).exec() != ScoringWindow::kDetailsResult) return;
  GameState& s = game_.state;
  // The details are read against the opponent's cards, shown open meanwhile.
  const bool openHand = !s.showOpponentCards && !s.networkGameActive;
  // The opponent's hand is toggled open only when it was hidden and no network game runs; the
  // second toggle puts it back.
  if (openHand) ToggleOpponentHand(game_);
  DetailsWindow(view, Qs(records_.CurrentPlayerName()), this).exec();
  if (openHand) ToggleOpponentHand(game_);
}

bool MainWindow::ShowGameOver(const GameOverView& view) {
  // A local game ends or plays on by the window's result; a network game always plays on.
  if (!view.network) return GameOverWindow(view, this).exec() == QDialog::Accepted;
  const GameState& s = game_.state;
  MatchReport report;
  report.playerName = view.playerName;
  report.playerScore = view.humanTotal;
  report.opponentLabel = view.opponentCaption;
  report.opponentName = s.opponentName;
  report.opponentScore = view.opponentTotal;
  // The game type comes from the store, with 0 when no value is set.
  report.gameType = store_.ReadSettingInt("Network\\GameType", 0);
  // The mail callback holds the report by reference, which is sound because the window runs
  // modally inside this scope.
  GameOverWindow window(view, this, [this, &report] { WebLinks::SendResultByMail(this, report); });
  window.exec();
  // OK plays on, as Yes does.
  links_->LogMatch(report);
  return true;
}

void MainWindow::QuitAfterGame() {
  std::error_code ignored;
  // Removal errors are ignored, so a missing autosave file is no failure.
  std::filesystem::remove(DataDir() / kAutosaveFileName, ignored);
  settings_.autoSave = false;
  session_.RequestClose();
}

// ---- Records -------------------------------------------------------------------

std::string MainWindow::CurrentPlayerName() { return records_.CurrentPlayerName(); }

void MainWindow::RecordHandScore(int difference, RecordsContext& context) {
  // Hand and match scores share one high-score call and differ only in the kind passed.
  records_.RecordHighScore(kHandScore, difference, context);
}

void MainWindow::RecordMatchScore(int difference, RecordsContext& context) {
  records_.RecordHighScore(kMatchScore, difference, context);
}

void MainWindow::CountGameResult(int humanTotal, int opponentTotal) {
  records_.CountGameResult(humanTotal, opponentTotal);
}

void MainWindow::AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                                 const std::string& opponent) {
  records_.AddMatchHistory(playerTotal, opponentTotal, player, opponent);
}

void MainWindow::SavePlayers() { records_.SavePlayers(); }

void MainWindow::ShowHighScores(int level, int kind, int place) {
  // The dialog runs modally and opens at the level, kind and place given by the engine.
  HighscoresDialog(records_, level, kind, place, this).exec();
}

// ---- Network ---------------------------------------------------------------------

void MainWindow::SendGameCommand(PeerToken token, const std::string& payload) {
  // Each network call of the Host is passed on unchanged to the network match's play object.
  network_->play().SendGameCommand(token, payload);
}

void MainWindow::SavedGameLoaded(const std::string& file) { network_->play().SavedGameLoaded(file); }

void MainWindow::DeferCommands() { network_->play().DeferCommands(); }

void MainWindow::PostProcessCommands() { network_->play().PostProcessCommands(); }

// ---- Sound and music ---------------------------------------------------------------

// The sounds and music as stored, and the music started when it is on.
void MainWindow::StartMedia() {
  // A device from StartOptions, as tests give, is used first; otherwise SDL plays the sound.
  std::shared_ptr<AudioDevice> device = options_.audio ? options_.audio : std::make_shared<SdlAudioDevice>();
  // Songs and sounds are picked with dice of their own, so a seed replays the
  // same game with the sound on or off.
  const std::uint64_t mediaSeed =
      options_.seed ? *options_.seed + 1 : static_cast<std::uint64_t>(random_.Below(1 << 30));
  // With seed 7 the media dice start at 8; without a seed, one value below 2^30 is drawn from the
  // game's own dice.
  auto dice = std::make_unique<Random>(mediaSeed);
  // Calls from the media players are queued to this window's event loop, so they run later on the
  // GUI thread, never inside the caller.
  media_ = std::make_unique<MediaPlayers>(
      device, std::move(dice), FindMediaFolders(),
      [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); });
  media_->Load(store_);
  // Sound and music are both switched off before the music check, so a screenshot run starts no
  // song.
  if (options_.screenshotSize) media_->settings.sound = media_->settings.music = false;
  if (media_->settings.music) media_->NextMusic();
}

// After the closing sound, whatever else the exit does meanwhile.
void MainWindow::StopMediaAtExit() {
  // The wait ends when sound is off, when the effect stops or after 5000 ms, with events handled
  // in each 20 ms round.
  QElapsedTimer waited;
  waited.start();
  while (media_->settings.sound && media_->EffectPlaying() && waited.elapsed() < kLongestExitSoundMs)
    WaitMs(kExitSoundPollMs);
}

// The Sound value is passed on as its integer index.
void MainWindow::PlaySoundEvent(Sound sound) { media_->PlaySoundEvent(static_cast<int>(sound)); }

}  // namespace meldora
