#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QUrl>
#include <QWindow>

#include <array>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/command_line.h"
#include "app/dialogs/about_box.h"
#include "app/dialogs/form_helpers.h"
#include "app/dialogs/help_window.h"
#include "app/dialogs/highscores_dialog.h"
#include "app/dialogs/records_dialogs.h"
#include "app/dialogs/review_window.h"
#include "app/dialogs/splash.h"
#include "app/hint_control.h"
#include "app/main_menu.h"
#include "app/netwindows/chat_window.h"
#include "app/network_match.h"
#include "app/options_menu.h"
#include "app/table/motion.h"
#include "app/table/status_panels.h"
#include "app/table/whose_turn.h"
#include "app/table/window_fit.h"
#include "app/web_links.h"
#include "core/players/strategy.h"
#include "core/util/atomic_file.h"
#include "services/keyring/keyring_secret_store.h"
#include "services/logging/logging.h"
#include "services/netplay/network_play.h"
#include "services/web/home_page.h"
#include "services/web/messenger.h"
#include "services/xmpp/xmpp_game_server.h"
#include "store/game_settings.h"
#include "store/paths.h"
#include "store/store_start.h"

namespace meldora {

namespace {

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The available areas of the screens, the primary screen's first.
std::vector<QRect> AvailableAreas() {
  std::vector<QRect> areas = {QGuiApplication::primaryScreen()->availableGeometry()};
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas.push_back(screen->availableGeometry());
  return areas;
}

// Until the window manager has framed the window its frame is unknown: room
// for a common title bar and border is kept, so that the first place is safe.
constexpr QMargins kFrameBeforeShown(4, 32, 4, 4);

std::filesystem::path AutosaveFile() { return DataDir() / kAutosaveFileName; }

// Every move of a player takes cards from one place to another.
std::array<int, 6> PileCounts(const GameState& s) {
  return {s.stock.count, s.discardPile.count, s.humanHand.count, s.humanMelds.count, s.opponentHand.count,
          s.opponentMelds.count};
}

}  // namespace

MainWindow::MainWindow(const StartOptions& options, std::unique_ptr<SplashScreen> splash)
    : options_(options), store_(MakeSettingsStore()), random_(options.seed.value_or(ClockSeed())),
      game_(*this, random_, PlayComputerTurn), records_(store_, *this), splash_(std::move(splash)) {
  setObjectName("fmMelMain");
  game_.watch = &record_;
  actions_ = BuildMainMenu(menuBar());
  hint_ = std::make_unique<HintControl>(*this);
  panels_ = new StatusPanels;
  statusBar()->addWidget(panels_, 1);
  statusBar()->setSizeGripEnabled(false);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!options_.screenshotSize) {
    StartSettingsStore(store_, [this](const std::string& text) { TellAboutStore(text); });
    // Saves a crash stopped, the autosave at the last close above all.
    RemoveStaleTemporaries(DataDir());
    RegisterWithMessenger(store_, QApplication::applicationFilePath().toStdString(), kHomePage);
  }
  links_ = std::make_unique<WebLinks>(store_,
                                      MakeSecretStore([this](const std::string& text) { TellAboutSecrets(text); }));
  network_ = std::make_unique<NetworkMatch>(*this);
  optionsMenu_ = std::make_unique<OptionsMenu>(*this);
  ConnectMenu();
  ReadSettings();
  StartMedia();
  statusBar()->setVisible(settings_.showStatusbar);
  const WindowFit fit = PlaceWindow();
  table_ = new TableWidget(game_, images_, *this);
  table_->SetBackground(settings_.background);
  setCentralWidget(table_);
  // The keys of the game work before the first click, also where no window
  // manager activates the window.
  table_->setFocus();
  connect(table_->EndHandButton(), &QPushButton::clicked, this, [this] { RunPlayerMove(EndHandButton); });
  resize(fit.tableArea + BarsSize());
  move(fit.frame.topLeft());
  if (!options_.screenshotSize && LoadWindowState(store_).maximized) setWindowState(Qt::WindowMaximized);

  setWindowTitle(tr("Meldora 5.0"));
  game_.state.humanStartsNext = random_.Below(2) == 0;
  QApplication::restoreOverrideCursor();

  whoseTurnTimer_.setSingleShot(true);
  whoseTurnTimer_.callOnTimeout(this, [this] { HideWhoseTurn(); });
  splashTimer_.setSingleShot(true);
  splashTimer_.callOnTimeout(this, [this] { FinishStartUp(); });
  if (splash_) {
    CentreOn(splash_.get(), this);
    splashTimer_.start(kSplashMs);
  }
}

MainWindow::~MainWindow() = default;

// The settings in the order the start-up reads them.
void MainWindow::ReadSettings() {
  settings_ = LoadTableSettings(store_);
  GameState& s = game_.state;
  s.options = LoadPlayOptions(store_);
  records_.Load();
  s.rules = LoadRules(store_);
  actions_.chatOnTop->setChecked(store_.ReadSettingBool("Network\\Chat on Top"));
  if (options_.screenshotSize) {
    // A still picture: no window in front of the table, nothing in motion.
    s.options.showTurns = false;
    s.options.delayMs = 0;
    settings_.cardMovement = false;
  }
}

// The table size and the window's place from the stored ones, fitted to the
// available area of the screen the window was on (the primary one when that
// screen has gone). A screenshot shows its table size at its own size.
WindowFit MainWindow::PlaceWindow() {
  const std::string stored = store_.ReadSettingString(
      "Settings\\Resolution", DefaultResolutionSetting(static_cast<int>(kTableSizes.size()) - 1));
  const WindowPlacement placement = ParseResolutionSetting(stored);
  const WindowState window = LoadWindowState(store_);
  const std::vector<QRect> areas = AvailableAreas();
  const WindowChrome chrome = Chrome();
  WindowFit fit = FitWindow(placement.resolution, placement.topLeft, QSize(window.width, window.height), areas, chrome);
  maxResolution_ = FitResolution(AvailableAreaAt(fit.frame.topLeft(), areas).size(), chrome);
  if (options_.screenshotSize) {
    fit.resolution = *options_.screenshotSize;
    fit.tableArea = QSize(kTableSizes[fit.resolution].windowWidth, kTableSizes[fit.resolution].windowHeight);
  }
  resolution_ = fit.resolution;
  game_.state.geometry = ComputeTableGeometry(resolution_);
  return fit;
}

WindowChrome MainWindow::Chrome() const {
  WindowChrome chrome;
  const QWindow* handle = windowHandle();
  chrome.frame = handle != nullptr && isVisible() && !handle->frameMargins().isNull() ? handle->frameMargins()
                                                                                     : kFrameBeforeShown;
  chrome.menuHeight = menuBar()->sizeHint().height();
  chrome.statusHeight = statusBar()->isVisibleTo(this) ? statusBar()->sizeHint().height() : 0;
  return chrome;
}

// The menu bar and, when shown, the status bar above and below the table.
QSize MainWindow::BarsSize() const {
  const WindowChrome chrome = Chrome();
  return {0, chrome.menuHeight + chrome.statusHeight};
}

// After a change of table size: the table at its own size where the screen has
// room for it, and the whole window on the screen.
void MainWindow::SizeWindow() {
  if (isMaximized() || isFullScreen()) return;
  const QRect available = AvailableAreaAt(frameGeometry().topLeft(), AvailableAreas());
  const QSize room = available.size() - Chrome().Around();
  resize(table_->sizeHint().boundedTo(room) + BarsSize());
}

// Title bar, menu and status bar all in the available area of the window's screen.
void MainWindow::KeepOnScreen() {
  if (isMaximized() || isFullScreen() || options_.screenshotSize) return;
  const QRect frame = frameGeometry();
  const QRect inside = KeepInside(frame, AvailableAreaAt(frame.topLeft(), AvailableAreas()));
  if (inside.size() != frame.size()) resize(size() - (frame.size() - inside.size()));
  move(inside.topLeft());
}

void MainWindow::ReloadCardImages() {
  if (reloadingImages_) {
    // The scale changed again while the images were rendered: once more when done.
    imagesStale_ = true;
    return;
  }
  reloadingImages_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  do {
    imagesStale_ = false;
    const TableGeometry& g = game_.state.geometry;
    const qreal scale = table_->TableScale() > 0 ? table_->TableScale() : 1.0;
    images_.Load(QSize(g.cardWidth, g.cardHeight), devicePixelRatioF() * scale, settings_.cardBacks);
  } while (imagesStale_);
  QApplication::restoreOverrideCursor();
  reloadingImages_ = false;
  table_->update();
}

void MainWindow::TableRescaled() {
  if (!session_.starting()) ReloadCardImages();
}

void MainWindow::FinishStartUp() {
  splash_.reset();
  const std::vector<std::string> notices = std::move(*heldStoreNotices_);
  heldStoreNotices_.reset();
  for (const std::string& text : notices) TellAboutStore(text);
  game_.state.geometry = ComputeTableGeometry(resolution_);
  // The window manager has framed the window by now.
  KeepOnScreen();
  ReloadCardImages();
  if (!options_.screenshotSize && records_.players.size() > 1 && settings_.selectPlayerOnStartup)
    SelectPlayerDialog(records_, this).exec();
  session_.StartUpFinished();
  table_->SetStartingUp(false);
  // "/ip:" (the messenger starts the program so): the lobby with automatic login instead of the autosave.
  if (ClassifyParameter(options_.parameter) == StartParameter::kLobby) network_->OpenLobby(true);
  if (!game_.state.networkGameActive) ResumeOrDeal();
}

// Until the window is up, a notice waits for the end of the splash.
void MainWindow::TellAboutStore(const std::string& text) {
  if (heldStoreNotices_) heldStoreNotices_->push_back(text);
  else MessageBox(MessageKind::Warning, text, Buttons::Ok);
}

// Said while a login or a dialog runs: shown after it, in a window that holds
// nothing up, above the dialog (the lobby) that may still run.
void MainWindow::TellAboutSecrets(const std::string& text) {
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        QWidget* over = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : this;
        auto* box = new QMessageBox(QMessageBox::Warning, "Meldora", QString::fromStdString(text), QMessageBox::Ok, over);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
      },
      Qt::QueuedConnection);
}

void MainWindow::ResumeOrDeal() {
  const bool autoSave = settings_.autoSave && !options_.screenshotSize;
  const std::optional<QString> file =
      ResumeFile(options_.parameter, autoSave, QString::fromStdString(AutosaveFile().string()));
  if (file) resumeFile_ = file->toStdString();
  SaveContext context = SavingContext(true);
  context.resumePending = false;
  if (file) CheckSavedGameFile(*this, context, resumeFile_);
  bool loaded = false;
  RunEngine([&](Game& g) {
    if (context.resumePending) {
      PlaySoundEvent(Sound::Start);
      loaded = LoadGame(g, context, nullptr);
    }
    if (!loaded) DealHand(g, true);
  });
  if (loaded && file && resumeFile_ == AutosaveFile().string()) unresumedAutosave_ = false;
  resumeFile_ = context.resumeFile;
  if (loaded) qCInfo(lcApp) << "game loaded from" << resumeFile_.c_str();
  table_->update();
}

void MainWindow::ApplyResolution(int resolution) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TableGeometry from = game_.state.geometry;
  if (resolution != from.resolution) {
    resolution_ = resolution;
    MoveCardsToGeometry(game_.state, from, ComputeTableGeometry(resolution_));
    table_->ApplyGeometry();
  }
  statusBar()->setVisible(settings_.showStatusbar);
  SizeWindow();
  KeepOnScreen();
  ReloadCardImages();
  QApplication::restoreOverrideCursor();
}

void MainWindow::RunPlayerMove(const std::function<void(Game&)>& action) {
  const std::array<int, 6> before = PileCounts(game_.state);
  RunEngine(action);
  if (PileCounts(game_.state) != before) unresumedAutosave_ = false;
}

void MainWindow::ApplyOptions(int resolution) {
  table_->SetBackground(settings_.background);
  ApplyResolution(resolution);
  // The meld phase tells how many right clicks discard: it follows the mouse option at once.
  const Phase phase = game_.state.turnPhase;
  if (phase == kPhaseMeld || phase == kPhaseMeldDoubleClick) SetPhase(game_, phase);
}

void MainWindow::RunEngine(const std::function<void(Game&)>& action) {
  if (engineBusy_ || network_->busy() || session_.starting()) return;
  engineBusy_ = true;
  network_->play().SetEngineRunning(true);
  EnableIdleMenus();
  try {
    action(game_);
  } catch (const GameStopped&) {
    StopAfterFailure();
  }
  engineBusy_ = false;
  network_->play().SetEngineRunning(false);
  EnableIdleMenus();
  hint_->GameChanged();
  network_->RunHeldEvents();
  if (session_.closeWaits()) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::WorkDone() {
  hint_->GameChanged();
  if (session_.closeWaits() && !engineBusy_ && !network_->busy()) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::StopAfterFailure() { session_.Stop(); }

void MainWindow::EnableIdleMenus() {
  // Moves of the player's own wait for the game to be still; the windows of
  // the records and options only for the engine.
  const bool engineIdle = !engineBusy_;
  const bool still = engineIdle && !network_->busy();
  for (QAction* item : {actions_.newGame, actions_.load, actions_.save}) item->setEnabled(still);
  for (QAction* item : {actions_.highScores, actions_.winRatio, actions_.matchHistory, actions_.hint, actions_.customize,
                        actions_.decks, actions_.sound, actions_.rules})
    item->setEnabled(engineIdle);
  actions_.lobby->setEnabled(still && !session_.inMatch());
  actions_.reviewHand->setEnabled(engineIdle && !record_.decisions().empty());
}

// ---- The close ---------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  if (session_.closed()) {
    event->accept();
    return;
  }
  if (engineBusy_ || network_->busy()) {
    // The engine is in the middle of a move: close once it has returned.
    session_.RequestClose();
    event->ignore();
    return;
  }
  session_.CloseHandled();
  if (!session_.stopped() && network_->play().connectionStatus() == 2 &&
      MessageBox(MessageKind::Confirmation,
                 tr("You have a network game running. Are you sure you want to quit?").toStdString(),
                 Buttons::YesNo) != Answer::Yes) {
    event->ignore();
    return;
  }
  network_->CloseForExit();
  SaveAtExit();
  session_.Close();
  event->accept();
}

// The autosave, the window's place, and the closing sound.
void MainWindow::SaveAtExit() {
  if (options_.screenshotSize) return;
  media_->MusicOff();
  PlaySoundEvent(Sound::Exit);
  // A stopped game is not worth resuming; the autosave of the last sound one stays.
  if (!session_.stopped() && !KeepsUnresumedAutosave()) {
    if (settings_.autoSave && game_.state.gameInProgress) {
      SaveContext context = SavingContext(true);
      if (SaveGame(game_, context, nullptr)) qCInfo(lcApp) << "game saved to" << AutosaveFile().c_str();
    } else {
      std::error_code ignored;
      std::filesystem::remove(AutosaveFile(), ignored);
    }
  }
  store_.WriteValue("Settings\\Resolution", FormatResolutionSetting(pos(), resolution_));
  // Maximized, the size to restore to is the one stored before.
  WindowState window = LoadWindowState(store_);
  if (!isMaximized()) {
    window.width = table_->width();
    window.height = table_->height();
  }
  window.maximized = isMaximized();
  SaveWindowState(store_, window);
  // The windows go at once: nothing stays on the screen looking frozen while the closing
  // sound plays to its end.
  if (help_) help_->close();
  if (whoseTurn_) whoseTurn_->close();
  hide();
  StopMediaAtExit();
}

// The game the player left last time, when this run started another one (a file or a
// parameter given, a damaged autosave), is not given up for a game never played.
bool MainWindow::KeepsUnresumedAutosave() const {
  std::error_code ignored;
  return settings_.autoSave && unresumedAutosave_ && std::filesystem::exists(AutosaveFile(), ignored);
}

// ---- Input -------------------------------------------------------------------

void MainWindow::TableMouseUp(MouseButton button, QPoint at, Modifiers mods) {
  RunPlayerMove([&](Game& g) { MouseUp(g, button, at.x(), at.y(), mods); });
}

void MainWindow::TableKey(const std::string& key, Modifiers mods) {
  RunPlayerMove([&](Game& g) { KeyDown(g, key, mods); });
}

bool MainWindow::TableTyped(const QString& text) {
  ChatWindow* chat = network_->chatWindow();
  if (chat == nullptr || !TypedKeysGoToChat(game_.state)) return false;
  chat->TypeIn(text);
  return true;
}

std::vector<ClickTarget> MainWindow::HintOutline() const { return hint_->Outline(); }

void MainWindow::ShowMessage(const QString& text) {
  hintShown_ = false;
  panels_->ShowMessage(text);
}

// After a menu hint the phase message comes back as soon as the mouse is over the table.
void MainWindow::TableMouseMoved() {
  if (!hintShown_ || session_.starting()) return;
  hintShown_ = false;
  panels_->ShowMessage(Qs(PhaseText(game_.state, game_.state.turnPhase)));
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty()) {
      panels_->ShowMessage(tip);
      hintShown_ = true;
    }
    return true;
  }
  return QMainWindow::event(event);
}

// ---- The menu ----------------------------------------------------------------

void MainWindow::ConnectMenu() {
  const auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, slot); };
  const auto onEngine = [this](QAction* action, void (*operation)(Game&)) {
    connect(action, &QAction::triggered, this, [this, operation] { RunEngine(operation); });
  };
  onEngine(actions_.newGame, NewGame);
  on(actions_.load, [this] { loadGame(); });
  on(actions_.save, [this] { saveGame(); });
  on(actions_.highScores, [this] { showHighScores(); });
  on(actions_.winRatio, [this] { showWinRatio(); });
  on(actions_.matchHistory, [this] { showMatchHistory(); });
  on(actions_.hint, [this] { hint_->Ask(); });
  on(actions_.reviewHand, [this] { showReview(); });
  onEngine(actions_.undoMeld, UndoMeld);
  onEngine(actions_.undoAll, UndoAll);
  connect(actions_.endHand, &QAction::triggered, this, [this] { RunPlayerMove(EndHandButton); });
  on(actions_.exit, [this] { close(); });
  optionsMenu_->ConnectMenu();
  network_->ConnectMenu();
  on(actions_.helpTopics, [this] { showHelpTopics(); });
  on(actions_.homePage, [this] { openHomePage(); });
  on(actions_.checkUpgrade, [this] { links_->CheckForUpgrade(this); });
  on(actions_.about, [this] { showAbout(); });
}

SaveContext MainWindow::SavingContext(bool silent) {
  SaveContext context;
  context.resumeFile = resumeFile_;
  context.resumePending = silent;
  context.startingUp = session_.starting();
  context.programFolder = DataDir();
  context.currentPlayerName = records_.currentPlayer < 0 ? std::string() : records_.CurrentPlayerName();
  return context;
}

std::optional<std::string> MainWindow::ChooseGameFile(bool save, const std::string& proposal) {
  QFileDialog dialog(this, save ? Qs(std::string(kSaveDialogTitle)) : Qs(std::string(kLoadDialogTitle)));
  dialog.setNameFilter(tr("Meldora Games (*.mel);;All Files (*)"));
  dialog.setDefaultSuffix(Qs(std::string(kSavedGameExtension)));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (save) dialog.selectFile(Qs(proposal));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

void MainWindow::loadGame() {
  RunEngine([this](Game& g) {
    SaveContext context = SavingContext(false);
    if (LoadGame(g, context, [this](const std::string& proposal) { return ChooseGameFile(false, proposal); })) {
      // A saved game does not carry the hand's number: decisions taken
      // before the load would pass for this hand's.
      record_.Clear();
      qCInfo(lcApp) << "game loaded from" << context.resumeFile.c_str();
    }
    resumeFile_ = context.resumeFile;
  });
}

void MainWindow::saveGame() {
  RunEngine([this](Game& g) {
    SaveContext context = SavingContext(false);
    if (SaveGame(g, context, [this](const std::string& proposal) { return ChooseGameFile(true, proposal); }))
      qCInfo(lcApp) << "game saved to" << context.resumeFile.c_str();
    resumeFile_ = context.resumeFile;
  });
}

void MainWindow::showHighScores() {
  if (engineBusy_) return;
  HighscoresDialog(records_, game_.state.options.level, kHandScore, 0, this).exec();
}

void MainWindow::showWinRatio() {
  if (engineBusy_) return;
  WinRatioDialog(records_, this).exec();
}

void MainWindow::showMatchHistory() {
  if (engineBusy_) return;
  MatchHistoryDialog(records_, this).exec();
}

// Also from the scoring window, while the engine waits for it: the review
// weighs copies of the positions and never touches the game.
void MainWindow::showReview() {
  ReviewSettings settings;
  // A hint's budget, in nodes so that the same hand gets the same verdicts.
  if (hint_->budget().nodes > 0) settings.nodes = hint_->budget().nodes;
  ReviewWindow(record_.decisions(), images_, settings, this).exec();
}

void MainWindow::showHelpTopics() {
  // The help sounds take turns.
  constexpr std::array<Sound, 3> kHelpSounds = {Sound::HelpFirst, Sound::HelpSecond, Sound::HelpThird};
  PlaySoundEvent(kHelpSounds[helpSoundsPlayed_++ % kHelpSounds.size()]);
  if (!help_) {
    help_ = new HelpWindow(this);
    help_->setAttribute(Qt::WA_DeleteOnClose);
  }
  help_->ShowContents();
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void MainWindow::openHomePage() { QDesktopServices::openUrl(QUrl(kHomePage)); }

void MainWindow::showAbout() {
  if (media_->settings.sound) media_->PlayFile("about.wav");
  AboutBox(this).exec();
}

void MainWindow::HideWhoseTurn() {
  whoseTurnTimer_.stop();
  if (whoseTurn_) whoseTurn_->close();
  // The windows of the hand's end stay in front.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->raise();
}

}  // namespace meldora
