// The window's part of network play: the game server, the lobby window, the
// chat and rule-differences windows, the network menu and the status bar.
#include <QAction>
#include <QApplication>
#include <QTimer>

#include "app/dialogs/form_helpers.h"
#include "app/hint_control.h"
#include "app/main_window.h"
#include "app/netwindows/chat_window.h"
#include "app/netwindows/lobby_window.h"
#include "app/netwindows/rule_differences_window.h"
#include "app/netwindows/switchable_game_server.h"
#include "app/table/status_panels.h"
#include "app/web_links.h"
#include "services/http/qt_event_loop.h"
#include "services/netplay/network_play.h"
#include "services/xmpp/game_server_options.h"
#include "services/xmpp/xmpp_game_server.h"
#include "store/game_settings.h"
#include "store/paths.h"

namespace meldora {

namespace {

// The store key under which the chat window's stay-on-top choice is kept.
constexpr const char* kChatOnTop = "Network\\Chat on Top";

// The Qt event loop, with every posted call run as network work of the window.
class WindowEventLoop : public EventLoop {
 public:
  // Each call posted to this loop is handed to run_ instead of being run directly; the window
  // passes RunNetworkWork as run_.
  explicit WindowEventLoop(std::function<void(const std::function<void()>&)> run) : run_(std::move(run)) {}
  void Post(std::function<void()> call) override {
    loop_.Post([run = run_, call = std::move(call)] { run(call); });
  }
  // Processing and waiting go straight to the Qt loop; only Post wraps its calls.
  void ProcessEvents() override { loop_.ProcessEvents(); }
  void WaitForEvents(int ms) override { loop_.WaitForEvents(ms); }

 private:
  QtEventLoop loop_;
  std::function<void(const std::function<void()>&)> run_;
};

}  // namespace

void MainWindow::SetUpNetwork() {
  // The factory prefers the client given in StartOptions and otherwise builds a GameServer from
  // options read from the store each time it is called.
  server_ = std::make_unique<SwitchableGameServer>([this]() -> std::unique_ptr<GameServerApi> {
    if (options_.gameServer) return options_.gameServer();
    return std::make_unique<GameServer>(LoadGameServerOptions(store_));
  });
  // Every posted network call goes through RunNetworkWork, so the menus grey out and the hint is
  // checked again afterwards.
  loop_ = std::make_unique<WindowEventLoop>([this](const std::function<void()>& call) { RunNetworkWork(call); });
  // The web server, proxy and password are passed as functions, so they are read when the lobby
  // asks for them, not now.
  const LobbyServices lobby{*server_,
                            *loop_,
                            *this,
                            *this,
                            links_->Http(),
                            [this] { return links_->WebServer(); },
                            [this] { return links_->Proxy(); },
                            [this] { return links_->AccountPassword(); },
                            [this](const std::string& nickname) {
                              try {
                                store_.WriteValue("Network\\Username", nickname);
                              } catch (const ERegistryEnhanced&) {
                                // The nickname field offers the name of the last login; nothing else needs it.
                              }
                            }};
  MatchServices match;
  // The stored rules are loaded again on each call, so changes made in the options are seen.
  match.storedRules = [this] { return LoadRules(store_); };
  match.dataFolder = DataDir();
  // A stopped match leads to StopAfterFailure, which marks the game stopped and asks for a close.
  match.stopped = [this](const std::string&) { StopAfterFailure(); };
  network_ = std::make_unique<NetworkPlay>(game_, lobby, match);
  // Events wait while the engine runs, so that a lost connection never hands
  // the turn to the computer in the middle of a move.
  server_->SetEventSink([this](const GameServerEvent& event) { OnServerEvent(event); });
}

void MainWindow::ConnectNetworkMenu() {
  // From the menu the lobby opens without logging in automatically.
  connect(actions_["miLobby"], &QAction::triggered, this, [this] { OpenLobby(false); });
  connect(actions_["miDisconnect"], &QAction::triggered, this,
          [this] { RunNetworkWork([this] { network_->DisconnectCommand(); }); });
  connect(actions_["miRuleDifferences"], &QAction::triggered, this, [this] { network_->ShowRuleDifferences(); });
  // The check goes to an open chat window and to the store; with no chat open, it is still stored.
  connect(actions_["miChatOnTop"], &QAction::toggled, this, [this](bool onTop) {
    if (chat_) chat_->SetStayOnTop(onTop);
    try {
      store_.WriteValue(kChatOnTop, onTop);
    } catch (const ERegistryEnhanced&) {
      // The check holds for this run.
    }
  });
  connect(actions_["miProxySettings"], &QAction::triggered, this, [this] { links_->EditSettings(this); });
}

LobbyWindow* MainWindow::lobbyWindow() const { return lobbyWindow_; }

void MainWindow::EnableMatchMenu(bool match) {
  // The flag is set before EnableIdleMenus, which reads it for the lobby item.
  matchMenu_ = match;
  for (const char* item : {"miDisconnect", "miChatOnTop", "miRuleDifferences"}) actions_[item]->setEnabled(match);
  EnableIdleMenus();
}

// Example: engine idle but network busy greys New, Load, Save and Lobby while the records and
// options items stay enabled.
void MainWindow::EnableIdleMenus() {
  // Moves of the player's own wait for the game to be still; the windows of
  // the records and options only for the engine.
  const bool engineIdle = !engineBusy_;
  const bool still = engineIdle && !networkBusy_;
  for (const char* item : {"miNew", "miLoad", "miSave"}) actions_[item]->setEnabled(still);
  for (const char* item : {"miHiscores", "miWinRatio", "miMatchHistory", "miHint", "miCustomize", "miDecks",
                           "miSound", "miRules"})
    actions_[item]->setEnabled(engineIdle);
  actions_["miLobby"]->setEnabled(still && !matchMenu_);
}

void MainWindow::OpenLobby(bool autoLogin) {
  // Nothing opens while a lobby is already up or any engine or network work runs.
  if (lobbyWindow_ || engineBusy_ || networkBusy_) return;
  LobbyWindow::Hooks hooks;
  hooks.editSettings = [this](QWidget* parent) { return links_->EditSettings(parent); };
  // The connection settings may have changed since the last login.
  if (network_->lobby().state == kOffline && !game_.state.networkGameActive) server_->Renew();
  LobbyWindow window(network_->lobby(), store_, records_.CurrentPlayerName(), hooks, this);
  // lobbyWindow_ points at this window only while exec runs; once it is cleared, the lobby
  // callbacks below do nothing.
  lobbyWindow_ = &window;
  network_->OpenLobby(window.Fields(), autoLogin);
  const int result = window.exec();
  lobbyWindow_ = nullptr;
  // A match set up has already started.
  if (result != QDialog::Accepted) network_->LobbyClosed(false);
}

// ---- Network work ---------------------------------------------------------------

void MainWindow::RunNetworkWork(const std::function<void()>& work) {
  // The earlier value is saved so that nested network work restores the outer busy state rather
  // than clearing it.
  const bool wasBusy = networkBusy_;
  networkBusy_ = true;
  EnableIdleMenus();
  try {
    work();
  } catch (const GameStopped&) {
    StopAfterFailure();
  }
  networkBusy_ = wasBusy;
  EnableIdleMenus();
  // The peer's moves change the game as the player's own do.
  hint_->GameChanged();
  // The close is posted through a zero timer, so it runs after this call stack unwinds, and only
  // when nothing runs.
  if (closeRequested_ && !engineBusy_ && !networkBusy_) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::OnServerEvent(const GameServerEvent& event) {
  // While the engine runs, events are queued in arrival order and RunHeldEvents replays them
  // later.
  if (engineBusy_) {
    heldEvents_.push_back(event);
    return;
  }
  RunNetworkWork([&] { network_->OnServerEvent(event); });
}

void MainWindow::RunHeldEvents() {
  // engineBusy_ is checked again before each event, because an event's work may start the engine.
  while (!engineBusy_ && !heldEvents_.empty()) {
    // The event is copied before the pop, so the lambda's reference stays valid during the work.
    const GameServerEvent event = heldEvents_.front();
    heldEvents_.pop_front();
    RunNetworkWork([&] { network_->OnServerEvent(event); });
  }
}

// The message box has been shown; the game cannot go on.
void MainWindow::StopAfterFailure() {
  // The close itself follows in RunNetworkWork once no engine or network work runs.
  gameStopped_ = true;
  closeRequested_ = true;
}

// ---- Host: network ----------------------------------------------------------------

void MainWindow::SendGameCommand(PeerToken token, const std::string& payload) {
  network_->SendGameCommand(token, payload);
}

void MainWindow::SavedGameLoaded(const std::string& file) { network_->SavedGameLoaded(file); }

void MainWindow::DeferCommands() { network_->DeferCommands(); }

void MainWindow::PostProcessCommands() { network_->PostProcessCommands(); }

// ---- NetworkHost: the lobby window ------------------------------------------------

void MainWindow::LobbyLine(const std::string& line) {
  // The lobby callbacks do nothing while no lobby window is open.
  if (lobbyWindow_) lobbyWindow_->AddLine(line);
}

void MainWindow::ClearLobbyChat() {
  if (lobbyWindow_) lobbyWindow_->ClearChat();
}

void MainWindow::LobbyChanged() {
  if (lobbyWindow_) lobbyWindow_->Refresh();
}

void MainWindow::CloseLobbyWindow() {
  if (lobbyWindow_) lobbyWindow_->CloseWithMatch();
}

void MainWindow::SetWaitCursor(bool wait) {
  // Only a change of state pushes or pops, so repeated calls never stack extra wait cursors.
  if (wait == waitCursor_) return;
  waitCursor_ = wait;
  if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void MainWindow::AlertInvitation() {
  QApplication::beep();
  // A minimised window is restored first; raising alone would leave it hidden.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void MainWindow::ShowLobbyActive(bool shown) { panels_->ShowLobbyActive(shown); }

// ---- NetworkHost: the match ---------------------------------------------------------

void MainWindow::MatchStarted(NetworkRole /*role*/, const std::string& /*opponent*/) {
  // The chat window starts on top if the menu item is checked, and typed lines go to the peer
  // through network_.
  chat_ = std::make_unique<ChatWindow>(store_, this, table_, actions_["miChatOnTop"]->isChecked(),
                                    [this](const std::string& typed) { network_->SendChat(typed); });
  chat_->show();
  EnableMatchMenu(true);
}

void MainWindow::MatchEnded() {
  // Ending a match destroys both match windows and greys the match menu items.
  chat_.reset();
  ruleDifferences_.reset();
  EnableMatchMenu(false);
}

void MainWindow::ShowConnectionStatus(const std::string& text) {
  // Like a phase message, a connection status replaces any menu hint.
  hintShown_ = false;
  panels_->ShowMessage(Qs(text));
}

void MainWindow::ChatLine(const std::string& line, bool fromPeer) {
  if (!chat_) return;
  // Lines from the peer go through ShowIncoming, and the player's own lines are formatted by
  // ChatLineText first.
  if (fromPeer) chat_->ShowIncoming(line);
  else chat_->AddChatLine(ChatLineText(line));
}

void MainWindow::PrepareRuleDifferences() {
  ruleDifferences_ = std::make_unique<RuleDifferencesWindow>(this, [this] { network_->AdoptOpponentRules(); });
}

void MainWindow::ShowRuleDifferences(const std::vector<RuleDifference>& rows) {
  // An empty list hides the window instead of showing an empty one.
  if (rows.empty()) {
    HideRuleDifferences();
    return;
  }
  // The window is built on first use and reused afterwards.
  if (!ruleDifferences_) PrepareRuleDifferences();
  ruleDifferences_->ShowDifferences(rows);
  ruleDifferences_->show();
  ruleDifferences_->raise();
}

void MainWindow::HideRuleDifferences() {
  if (!ruleDifferences_) return;
  ruleDifferences_->hide();
  // The rows are cleared on hide, so a later show starts from the new list only.
  ruleDifferences_->ShowDifferences({});
}

}  // namespace meldora
