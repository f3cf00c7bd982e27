/*
 * Ties network play to the main window. It builds the game server, whose library is made anew
 * before a lobby opens while the player is offline, along with the event loop and NetworkPlay. It
 * answers NetworkPlay's calls by driving the lobby, chat and rule-differences windows and the
 * network menu. Server events, calls posted to the loop and the Disconnect command run through
 * RunWork, which marks the work busy, turns a GameStopped into a stop of the game and tells the
 * window the work is done. Server events that come while the engine is busy queue in heldEvents_
 * until RunHeldEvents is called.
 */
#include "app/network_match.h"

#include <QAction>
#include <QApplication>

#include "app/dialogs/form_helpers.h"
#include "app/main_window.h"
#include "app/netwindows/chat_window.h"
#include "app/netwindows/lobby_window.h"
#include "app/netwindows/rule_differences_window.h"
#include "app/netwindows/switchable_game_server.h"
#include "app/table/status_panels.h"
#include "app/web_links.h"
#include "services/http/qt_event_loop.h"
#include "services/logging/logging.h"
#include "services/netplay/network_play.h"
#include "services/xmpp/game_server_options.h"
#include "services/xmpp/xmpp_game_server.h"
#include "store/game_settings.h"
#include "store/paths.h"

namespace meldora {

namespace {

constexpr const char* kChatOnTop = "Network\\Chat on Top";

// The Qt event loop, with every posted call run as network work of the window.
class WindowEventLoop : public EventLoop {
 public:
  // run receives each posted call; NetworkMatch passes RunWork, so posted calls get the same busy
  // marking and WorkDone as server events.
  explicit WindowEventLoop(std::function<void(const std::function<void()>&)> run) : run_(std::move(run)) {}
  void Post(std::function<void()> call) override {
    // The call is moved into the posted closure and run is copied, so the closure holds its own
    // copies of both.
    loop_.Post([run = run_, call = std::move(call)] { run(call); });
  }
  void ProcessEvents() override { loop_.ProcessEvents(); }
  void WaitForEvents(int ms) override { loop_.WaitForEvents(ms); }

 private:
  QtEventLoop loop_;
  std::function<void(const std::function<void()>&)> run_;
};

}  // namespace

NetworkMatch::NetworkMatch(MainWindow& window) : window_(window) {
  SettingsStore& store = window_.store();
  server_ = std::make_unique<SwitchableGameServer>([this, &store]() -> std::unique_ptr<GameServerApi> {
    // A game-server factory given in the start options wins. Otherwise the library is built from
    // the options in the settings store, which are read anew at each Renew.
    if (window_.startOptions().gameServer) return window_.startOptions().gameServer();
    return std::make_unique<GameServer>(LoadGameServerOptions(store));
  });
  loop_ = std::make_unique<WindowEventLoop>([this](const std::function<void()>& call) { RunWork(call); });
  WebLinks& links = window_.links();
  const LobbyServices lobby{*server_,
                            *loop_,
                            *this,
                            window_,
                            links.Http(),
                            [&links] { return links.WebServer(); },
                            [&links] { return links.Proxy(); },
                            [&links] { return links.AccountPassword(); },
                            [&store](const std::string& nickname) {
                              // Storing the nickname may throw StoreError; dropping it means a
                              // failed write never breaks a login.
                              try {
                                store.WriteValue("Network\\Username", nickname);
                              } catch (const StoreError&) {
                                // The nickname field offers the name of the last login; nothing else needs it.
                              }
                            }};
  MatchServices match;
  match.storedRules = [&store] { return LoadRules(store); };
  match.dataFolder = DataDir();
  match.stopped = [this](const std::string&) { window_.StopAfterFailure(); };
  play_ = std::make_unique<NetworkPlay>(window_.game(), lobby, match);
  // Events wait while the engine runs, so that a lost connection never hands
  // the turn to the computer in the middle of a move.
  server_->SetEventSink([this](const GameServerEvent& event) { OnServerEvent(event); });
}

NetworkMatch::~NetworkMatch() = default;

void NetworkMatch::ConnectMenu() {
  const MainActions& actions = window_.actions();
  QObject::connect(actions.lobby, &QAction::triggered, &window_, [this] { OpenLobby(false); });
  QObject::connect(actions.disconnect, &QAction::triggered, &window_,
                   [this] { RunWork([this] { play_->DisconnectCommand(); }); });
  QObject::connect(actions.ruleDifferences, &QAction::triggered, &window_, [this] { play_->ShowRuleDifferences(); });
  QObject::connect(actions.chatOnTop, &QAction::toggled, &window_, [this](bool onTop) { setChatOnTop(onTop); });
  QObject::connect(actions.proxySettings, &QAction::triggered, &window_,
                   [this] { window_.links().EditSettings(&window_); });
}

void NetworkMatch::setChatOnTop(bool onTop) {
  if (chat_) chat_->SetStayOnTop(onTop);
  try {
    window_.store().WriteValue(kChatOnTop, onTop);
  } catch (const StoreError&) {
    // The check holds for this run.
  }
}

LobbyWindow* NetworkMatch::lobbyWindow() const { return lobbyWindow_; }

void NetworkMatch::EnableMatchMenu(bool match) {
  const MainActions& actions = window_.actions();
  for (QAction* item : {actions.disconnect, actions.chatOnTop, actions.ruleDifferences}) item->setEnabled(match);
  window_.EnableIdleMenus();
}

void NetworkMatch::OpenLobby(bool autoLogin) {
  if (lobbyWindow_ || window_.EngineBusy() || busy_) return;
  LobbyWindow::Hooks hooks;
  hooks.editSettings = [this](QWidget* parent) { return window_.links().EditSettings(parent); };
  // The connection settings may have changed since the last login.
  if (play_->lobby().state == kOffline && !window_.game().state.networkGameActive) server_->Renew();
  LobbyWindow window(play_->lobby(), window_.store(), window_.records().CurrentPlayerName(), hooks, &window_);
  // lobbyWindow_ is a QPointer to the stack window. It is set only while exec runs, so the
  // NetworkHost calls reach the window, and it is nulled right after.
  lobbyWindow_ = &window;
  play_->OpenLobby(window.Fields(), autoLogin);
  const int result = window.exec();
  lobbyWindow_ = nullptr;
  // A match set up has already started.
  if (result != QDialog::Accepted) play_->LobbyClosed(false);
}

void NetworkMatch::CloseForExit() {
  if (lobbyWindow_) lobbyWindow_->CloseForExit();
  RunWork([this] { play_->Disconnect(); });
}

// ---- Network work ---------------------------------------------------------------

void NetworkMatch::RunWork(const std::function<void()>& work) {
  // The earlier busy flag is restored rather than cleared, so work run from inside other work
  // leaves the outer work still marked busy.
  const bool wasBusy = busy_;
  busy_ = true;
  window_.EnableIdleMenus();
  try {
    work();
  } catch (const GameStopped&) {
    // A GameStopped thrown by the work ends here; the menus are still re-enabled and WorkDone
    // still runs below.
    window_.StopAfterFailure();
  }
  busy_ = wasBusy;
  window_.EnableIdleMenus();
  // The peer's moves change the game as the player's own do.
  window_.WorkDone();
}

void NetworkMatch::OnServerEvent(const GameServerEvent& event) {
  if (window_.EngineBusy()) {
    heldEvents_.push_back(event);
    return;
  }
  RunWork([&] { play_->OnServerEvent(event); });
}

void NetworkMatch::RunHeldEvents() {
  // Held events run first in, first out, and the loop stops as soon as the engine is busy again;
  // the rest wait for the next call.
  while (!window_.EngineBusy() && !heldEvents_.empty()) {
    // The event is copied out before pop_front, because the lambda captures it by reference and
    // popping destroys the queued copy.
    const GameServerEvent event = heldEvents_.front();
    heldEvents_.pop_front();
    RunWork([&] { play_->OnServerEvent(event); });
  }
}

// ---- The lobby window ------------------------------------------------------------

void NetworkMatch::LobbyLine(const std::string& line) {
  if (lobbyWindow_) lobbyWindow_->AddLine(line);
}

void NetworkMatch::ClearLobbyChat() {
  if (lobbyWindow_) lobbyWindow_->ClearChat();
}

void NetworkMatch::LobbyChanged() {
  if (lobbyWindow_) lobbyWindow_->Refresh();
}

void NetworkMatch::CloseLobbyWindow() {
  if (lobbyWindow_) lobbyWindow_->CloseWithMatch();
}

void NetworkMatch::SetWaitCursor(bool wait) {
  // The override cursor is a stack. waitCursor_ makes a repeated request push nothing and makes a
  // restore pop only what was pushed.
  if (wait == waitCursor_) return;
  waitCursor_ = wait;
  if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void NetworkMatch::AlertInvitation() {
  QApplication::beep();
  if (window_.isMinimized()) window_.showNormal();
  window_.raise();
  window_.activateWindow();
}

void NetworkMatch::ShowLobbyActive(bool shown) { window_.panels()->ShowLobbyActive(shown); }

// ---- The match ---------------------------------------------------------------------

void NetworkMatch::MatchStarted(NetworkRole role, const std::string& opponent) {
  qCInfo(lcApp) << "network match started against" << opponent.c_str()
                << (role == NetworkRole::Inviter ? "as the inviter" : "as the invited player");
  window_.session().MatchStarted();
  // The chat window starts on top when the Chat on Top action is checked; what the player types
  // goes to NetworkPlay::SendChat.
  chat_ = std::make_unique<ChatWindow>(window_.store(), &window_, window_.table(),
                                       window_.actions().chatOnTop->isChecked(),
                                       [this](const std::string& typed) { play_->SendChat(typed); });
  chat_->show();
  EnableMatchMenu(true);
}

void NetworkMatch::MatchEnded() {
  qCInfo(lcApp) << "network match ended";
  window_.session().MatchEnded();
  // Both windows are destroyed here, so a later match builds them afresh.
  chat_.reset();
  ruleDifferences_.reset();
  EnableMatchMenu(false);
}

void NetworkMatch::ShowConnectionStatus(const std::string& text) {
  qCInfo(lcApp) << "connection status:" << text.c_str();
  window_.ShowMessage(Qs(text));
}

void NetworkMatch::ChatLine(const std::string& line, bool fromPeer) {
  if (!chat_) return;
  if (fromPeer) chat_->ShowIncoming(line);
  else chat_->AddChatLine(ChatLineText(line));
}

void NetworkMatch::PrepareRuleDifferences() {
  ruleDifferences_ = std::make_unique<RuleDifferencesWindow>(&window_, [this] { play_->AdoptOpponentRules(); });
}

void NetworkMatch::ShowRuleDifferences(const std::vector<RuleDifference>& rows) {
  if (rows.empty()) {
    // When no differences are left, the window is hidden instead of showing an empty table.
    HideRuleDifferences();
    return;
  }
  // The window is made on first need if PrepareRuleDifferences has not made it already.
  if (!ruleDifferences_) PrepareRuleDifferences();
  ruleDifferences_->ShowDifferences(rows);
  ruleDifferences_->show();
  ruleDifferences_->raise();
}

void NetworkMatch::HideRuleDifferences() {
  if (!ruleDifferences_) return;
  ruleDifferences_->hide();
  // Emptying the table keeps old rows from appearing when the window is next shown through the
  // menu.
  ruleDifferences_->ShowDifferences({});
}

}  // namespace meldora
