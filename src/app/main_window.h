#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/splash.h"
#include "app/game_session.h"
#include "app/main_menu.h"
#include "app/table/card_images.h"
#include "app/table/table_settings.h"
#include "app/table/table_widget.h"
#include "app/table/window_fit.h"
#include "core/input/input.h"
#include "core/players/search/review.h"
#include "core/protocol/game_server.h"
#include "core/rules/game.h"
#include "core/rules/random.h"
#include "core/savegame/saved_game.h"
#include "services/audio/media_players.h"
#include "store/records.h"
#include "store/settings_store.h"

class QAction;

namespace meldora {

class GameServerApi;
class NetworkMatch;
class OptionsMenu;
class HintControl;
class StatusPanels;
class WhoseTurnWindow;
class HelpWindow;
class WebLinks;

// How the program was started.
struct StartOptions {
  QString parameter;                  // the first command-line parameter
  std::optional<std::uint64_t> seed;  // else the clock seeds the game
  // A picture of a fresh deal: this table size whatever the screen, no
  // splash, no whose-turn window, no motion, and nothing written.
  std::optional<int> screenshotSize;
  // The game server's client library; tests give one of their own.
  std::function<std::unique_ptr<GameServerApi>()> gameServer;
  // Where sounds and music go; else the sound card.
  std::shared_ptr<AudioDevice> audio;
};

// The main window: owns the one game, is its host, and draws it. Network play
// (NetworkMatch) and the options dialogs (OptionsMenu) are its collaborators.
class MainWindow : public QMainWindow, public Host, public TableInput {
 public:
  MainWindow(const StartOptions& options, std::unique_ptr<SplashScreen> splash = nullptr);
  ~MainWindow() override;

  // The rest of the start-up once the splash has been seen.
  void FinishStartUp();
  // Moves every card into the layout of another table size and redraws.
  void ApplyResolution(int resolution);
  // The options dialog's settings on the table: its colour, size and status bar.
  void ApplyOptions(int resolution);
  // Runs an engine operation. While one runs (a computer turn, a flight, a
  // pause) the window paints but game input is dropped, as clicks are
  // ignored during the computer's turn.
  void RunEngine(const std::function<void(Game&)>& action);
  // RunEngine for the player's own input: it notes whether the player has moved.
  void RunPlayerMove(const std::function<void(Game&)>& action);

  TableSettings& tableSettings() { return settings_; }
  Game& game() { return game_; }
  Records& records() { return records_; }
  SettingsStore& store() { return store_; }
  MediaPlayers& media() { return *media_; }
  TableWidget* table() const { return table_; }
  StatusPanels* panels() const { return panels_; }
  const MainActions& actions() const { return actions_; }
  WebLinks& links() { return *links_; }
  NetworkMatch& network() { return *network_; }
  GameSession& session() { return session_; }
  const StartOptions& startOptions() const { return options_; }
  int resolution() const { return resolution_; }
  int maxResolution() const { return maxResolution_; }
  bool EngineBusy() const { return engineBusy_; }
  void ReloadCardImages();
  // Greys the menu items that can do nothing while a move runs (the computer's
  // turn, a flight, the peer's move), so that the player sees why.
  void EnableIdleMenus();
  // After work that may have changed the game: a hint that no longer fits
  // goes, and a close that waited for the work follows.
  void WorkDone();
  // The message box has been shown; the game cannot go on.
  void StopAfterFailure();
  // Waits with the windows painted and timers running; game input meanwhile is dropped.
  static void WaitMs(int ms);

  // Host: motion and painting.
  void AnimateCard(const Card& card, int fromX, int fromY, int toX, int toY, bool blink) override;
  void PauseMs(int ms) override;
  void RepaintRect(int x, int y, int height, int width) override;
  void RepaintTable() override;
  void ProcessPendingEvents() override;
  void SetBusy(bool busy) override;
  // Host: status bar and controls.
  void ShowPhase(int phase, const GameState& state) override;
  void ShowStatusError(int index, const std::string& text) override;
  void SetRulesHint(const std::string& hint) override;
  void EnableUndo(bool enabled) override;
  void ShowEndHand(bool visible, bool enabled) override;
  // Host: sound.
  void PlaySoundEvent(Sound sound) override;
  // Host: dialogs.
  Answer MessageBox(MessageKind kind, const std::string& text, Buttons buttons) override;
  std::string InputBox(const std::string& title, const std::string& prompt, const std::string& proposal) override;
  void ShowWhoseTurn(const std::string& text) override;
  void ShowScoring(const HandResultView& view) override;
  bool ShowGameOver(const GameOverView& view) override;
  void QuitAfterGame() override;
  // Host: records.
  std::string CurrentPlayerName() override;
  void RecordHandScore(int difference, RecordsContext& context) override;
  void RecordMatchScore(int difference, RecordsContext& context) override;
  void CountGameResult(int humanTotal, int opponentTotal) override;
  void AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                       const std::string& opponent) override;
  void SavePlayers() override;
  void ShowHighScores(int level, int kind, int place) override;
  // Host: network.
  void SendGameCommand(PeerToken token, const std::string& payload) override;
  void SavedGameLoaded(const std::string& file) override;
  void DeferCommands() override;
  void PostProcessCommands() override;

  // TableInput.
  void TableMouseUp(MouseButton button, QPoint at, Modifiers mods) override;
  void TableMouseMoved() override;
  void TableKey(const std::string& key, Modifiers mods) override;
  bool TableTyped(const QString& text) override;
  void TablePainted() override;
  void TableRescaled() override;
  std::vector<ClickTarget> HintOutline() const override;

  HintControl& hint() { return *hint_; }
  // Panel 0 shows the text until the next phase message; a menu hint seen before is over.
  void ShowMessage(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReadSettings();
  WindowFit PlaceWindow();
  WindowChrome Chrome() const;
  QSize BarsSize() const;
  void SizeWindow();
  void KeepOnScreen();
  void ConnectMenu();
  void TellAboutStore(const std::string& text);
  void TellAboutSecrets(const std::string& text);
  void ResumeOrDeal();
  void SaveAtExit();
  bool KeepsUnresumedAutosave() const;
  void HideWhoseTurn();
  SaveContext SavingContext(bool silent);
  std::optional<std::string> ChooseGameFile(bool save, const std::string& proposal);
  void StartMedia();
  void StopMediaAtExit();

  void loadGame();
  void saveGame();
  void showHighScores();
  void showWinRatio();
  void showMatchHistory();
  void showReview();
  void showHelpTopics();
  void openHomePage();
  void showAbout();

  StartOptions options_;
  SettingsStore store_;
  Random random_;
  Game game_;
  // The player's decisions in the running hand, for Review Hand; the record
  // starts afresh with each hand.
  HandRecord record_;
  Records records_;
  CardImages images_;
  TableSettings settings_;
  GameSession session_;
  std::unique_ptr<SplashScreen> splash_;
  TableWidget* table_ = nullptr;
  StatusPanels* panels_ = nullptr;
  MainActions actions_;
  QPointer<WhoseTurnWindow> whoseTurn_;
  QPointer<HelpWindow> help_;
  std::unique_ptr<WebLinks> links_;
  std::unique_ptr<NetworkMatch> network_;
  std::unique_ptr<OptionsMenu> optionsMenu_;

  int maxResolution_ = 0;
  int resolution_ = 0;
  std::string resumeFile_;
  // What the store said while the splash was up, told once it has gone.
  std::optional<std::vector<std::string>> heldStoreNotices_{std::in_place};
  int helpSoundsPlayed_ = 0;
  bool reloadingImages_ = false;
  bool imagesStale_ = false;

  // Independent of the session: what runs right now, what the status bar
  // shows, and a fact about the autosave on disk.
  bool animating_ = false;     // a flight never interrupts another
  bool engineBusy_ = false;    // an engine operation runs (RunEngine is not re-entered)
  bool hintShown_ = false;     // the status bar shows a menu item's hint, not the phase
  // The autosave on disk is from an earlier run, was not resumed, and the
  // player has not moved since: the close leaves it for the next start.
  bool unresumedAutosave_ = true;

  QTimer splashTimer_;
  QTimer whoseTurnTimer_;
  // After the game, so that a hint still being worked out stops before the game goes.
  std::unique_ptr<HintControl> hint_;
  // Last, so that it goes first: the end of a song is posted to this window.
  std::unique_ptr<MediaPlayers> media_;
};

}  // namespace meldora
