#pragma once

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/protocol/game_server.h"
#include "services/netplay/network_host.h"

namespace meldora {

class ChatWindow;
class EventLoop;
class LobbyWindow;
class MainWindow;
class NetworkPlay;
class RuleDifferencesWindow;
class SwitchableGameServer;

// The main window's side of network play: the game server, the lobby window,
// the chat and rule-differences windows and the network menu. Game input
// waits while network work runs; server events that come while the engine
// runs wait until it has returned.
class NetworkMatch : public NetworkHost {
 public:
  explicit NetworkMatch(MainWindow& window);
  ~NetworkMatch() override;

  NetworkPlay& play() { return *play_; }
  LobbyWindow* lobbyWindow() const;
  ChatWindow* chatWindow() const { return chat_.get(); }
  RuleDifferencesWindow* ruleDifferencesWindow() const { return ruleDifferences_.get(); }
  bool busy() const { return busy_; }

  void ConnectMenu();
  // "Lobby...": the lobby window, modal; with autoLogin it logs in at once.
  void OpenLobby(bool autoLogin);
  // The network game-server events and the calls network play posts.
  void RunWork(const std::function<void()>& work);
  // The events held while the engine ran.
  void RunHeldEvents();
  // The window closes: the lobby goes and the connection with it.
  void CloseForExit();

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

 private:
  void OnServerEvent(const GameServerEvent& event);
  void EnableMatchMenu(bool match);
  void setChatOnTop(bool onTop);

  MainWindow& window_;
  std::unique_ptr<SwitchableGameServer> server_;
  std::unique_ptr<EventLoop> loop_;
  std::unique_ptr<NetworkPlay> play_;
  std::deque<GameServerEvent> heldEvents_;
  QPointer<LobbyWindow> lobbyWindow_;
  std::unique_ptr<ChatWindow> chat_;
  std::unique_ptr<RuleDifferencesWindow> ruleDifferences_;
  bool busy_ = false;        // network work runs
  bool waitCursor_ = false;  // the lobby asked for the wait cursor, which is shown once
};

}  // namespace meldora
