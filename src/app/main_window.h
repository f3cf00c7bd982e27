#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/dialogs/splash.h"
#include "app/table/card_images.h"
#include "app/table/table_settings.h"
#include "app/table/table_widget.h"
#include "core/input/input.h"
#include "core/protocol/game_server.h"
#include "core/rules/game.h"
#include "core/rules/random.h"
#include "core/savegame/saved_game.h"
#include "services/audio/media_players.h"
#include "services/netplay/network_host.h"
#include "store/records.h"
#include "store/registry_meldora.h"

class QAction;

namespace meldora {

class GameServerApi;
class EventLoop;
class SwitchableGameServer;
class NetworkPlay;
class HintControl;
class StatusPanels;
class ChatWindow;
class LobbyWindow;
class RuleDifferencesWindow;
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

// The main window: owns the one game, is its host, and draws it; it runs
// network play and shows it.
class MainWindow : public QMainWindow, public Host, public TableInput, public NetworkHost {
 public:
  MainWindow(const StartOptions& options, std::unique_ptr<SplashScreen> splash = nullptr);
  ~MainWindow() override;

  // tmSplashTimer: the rest of the start-up once the splash has been seen.
  void FinishStartUp();
  // Moves every card into the layout of another table size and redraws.
  void ApplyResolution(int resolution);
  // Runs an engine operation. While one runs (a computer turn, a flight, a
  // pause) the window paints but game input is dropped, as clicks are
  // ignored during the computer's turn.
  void RunEngine(const std::function<void(Game&)>& action);
  // RunEngine for the player's own input: it notes whether the player has moved.
  void RunPlayerMove(const std::function<void(Game&)>& action);

  TableSettings& tableSettings() { return settings_; }
  Game& game() { return game_; }
  Records& records() { return records_; }
  MediaPlayers& media() { return *media_; }
  TableWidget* table() const { return table_; }
  StatusPanels* panels() const { return panels_; }
  QAction* Action(const QString& name) const { return actions_.value(name); }
  WebLinks& Links() { return *links_; }
  NetworkPlay& Network() { return *network_; }
  LobbyWindow* lobbyWindow() const;
  ChatWindow* chatWindow() const { return chat_.get(); }
  RuleDifferencesWindow* ruleDifferencesWindow() const { return ruleDifferences_.get(); }
  // "Lobby...": the lobby window, modal; with autoLogin it logs in at once.
  void OpenLobby(bool autoLogin);
  bool EngineBusy() const { return engineBusy_; }

  // Host: motion and painting.
  void AnimateCard(const Card& card, int fromX, int fromY, int toX, int toY, bool blink) override;
  void PauseMs(int ms) override;
  void RepaintRect(int x, int y, int height, int width) override;
  void RepaintTable() override;
  void ProcessPendingEvents() override;
  void SetBusy(bool busy) override;
  // Host: status bar and controls.
  void ShowPhase(int phase, const std::string& text) override;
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

  // NetworkHost: the lobby window.
  void LobbyLine(const std::string& line) override;
  void ClearLobbyChat() override;
  void LobbyChanged() override;
  void CloseLobbyWindow() override;
  void SetWaitCursor(bool wait) override;
  void AlertInvitation() override;
  void ShowLobbyActive(bool shown) override;
  // NetworkHost: the match.
  void MatchStarted(NetworkRole role, const std::string& opponent) override;
  void MatchEnded() override;
  void ShowConnectionStatus(const std::string& text) override;
  void ChatLine(const std::string& line, bool fromPeer) override;
  void PrepareRuleDifferences() override;
  void ShowRuleDifferences(const std::vector<RuleDifference>& rows) override;
  void HideRuleDifferences() override;

  // TableInput.
  void TableMouseUp(MouseButton button, QPoint at, Modifiers mods) override;
  void TableMouseMoved() override;
  void TableKey(const std::string& key, Modifiers mods) override;
  bool TableTyped(const QString& text) override;
  void TablePainted() override;
  std::vector<ClickTarget> HintOutline() const override;

  HintControl& hint() { return *hint_; }
  // Panel 0 shows the text until the next phase message; a menu hint seen before is over.
  void ShowMessage(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReadSettings();
  void PlaceWindow();
  void SizeWindow();
  void KeepOnScreen();
  void LoadCardImages();
  void ConnectMenu();
  void TellAboutStore(const std::string& text);
  void TellAboutSecrets(const std::string& text);
  void ResumeOrDeal();
  void SetUpNetwork();
  void ConnectNetworkMenu();
  void EnableMatchMenu(bool match);
  // Greys the menu items that can do nothing while a move runs (the computer's
  // turn, a flight, the peer's move), so that the player sees why.
  void EnableIdleMenus();
  // Network work: the game-server's events and the calls network play posts.
  // Game input waits meanwhile; events that come while the engine runs wait
  // until it has returned.
  void RunNetworkWork(const std::function<void()>& work);
  void OnServerEvent(const GameServerEvent& event);
  void RunHeldEvents();
  void StopAfterFailure();
  void FormDestroy();
  bool KeepsUnresumedAutosave() const;
  void WaitMs(int ms);
  void tmWhoseTurnTimer();
  SaveContext SavingContext(bool silent);
  std::optional<std::string> ChooseGameFile(bool save, const std::string& proposal);

  void miNewClick();
  void miLoadClick();
  void miSaveClick();
  void miHiscoresClick();
  void miWinRatioClick();
  void miMatchHistoryClick();
  void miRulesClick();
  // The options, card-back and sound dialogs (main_window_options.cpp).
  void miCustomizeClick();
  void miDecksClick();
  void miSoundClick();
  void ApplyOptions(int resolution);
  void StartMedia();
  void StopMediaAtExit();
  void miHelpTopicsClick();
  void miHomePageClick();
  void miAboutClick();

  StartOptions options_;
  SettingsStore store_;
  Random random_;
  Game game_;
  Records records_;
  CardImages images_;
  TableSettings settings_;
  std::unique_ptr<SplashScreen> splash_;
  TableWidget* table_ = nullptr;
  StatusPanels* panels_ = nullptr;
  QHash<QString, QAction*> actions_;
  QPointer<WhoseTurnWindow> whoseTurn_;
  QPointer<HelpWindow> help_;
  std::unique_ptr<WebLinks> links_;
  std::unique_ptr<SwitchableGameServer> server_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<NetworkPlay> network_;
  std::deque<GameServerEvent> heldEvents_;
  QPointer<LobbyWindow> lobbyWindow_;
  std::unique_ptr<ChatWindow> chat_;
  std::unique_ptr<RuleDifferencesWindow> ruleDifferences_;

  int maxResolution_ = 0;
  int resolution_ = 0;
  TableGeometry lastLayout_;
  std::string resumeFile_;
  std::vector<std::string> storeNotices_;
  bool holdStoreNotices_ = true;  // until the splash is gone
  int rulesPage_ = 0;
  int customizePage_ = 0;
  int helpSoundsPlayed_ = 0;

  bool startingUp_ = true;
  bool animating_ = false;
  bool engineBusy_ = false;
  bool networkBusy_ = false;
  bool matchMenu_ = false;  // the network menu is set up for a match
  bool waitCursor_ = false;
  bool hintShown_ = false;
  bool closeRequested_ = false;
  bool gameStopped_ = false;
  bool autosaveResumed_ = false;  // the start loaded autosave.mel
  bool playerMoved_ = false;      // the player has moved cards since the start

  QTimer tmSplash_;
  QTimer tmWhoseTurn_;
  // After the game, so that a hint still being worked out stops before the game goes.
  std::unique_ptr<HintControl> hint_;
  // Last, so that it goes first: the end of a song is posted to this window.
  std::unique_ptr<MediaPlayers> media_;
};

}  // namespace meldora
