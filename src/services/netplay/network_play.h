#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/command_buffer.h"
#include "core/protocol/command_ledger.h"
#include "core/protocol/event_loop.h"
#include "core/protocol/game_server.h"
#include "core/rules/game.h"
#include "services/netplay/lobby.h"
#include "services/netplay/network_host.h"

namespace meldora {

inline constexpr size_t kChatLineLimit = 255;

// The match chat line sent for what the player typed: own name, ": ", the
// text, cut to kChatLineLimit bytes; every byte below 32 or above 250 becomes
// "_", so the protocol's separators 0xFE and 0xFF never travel inside a line.
std::string MatchChatLine(const std::string& ownName, const std::string& text);

// What a match needs from the program besides the lobby's services.
struct MatchServices {
  // The rules as stored ("LoadRules"): they replace the peer's when a match ends.
  std::function<RuleSettings()> storedRules;
  // Where the game is saved when the connection breaks.
  std::filesystem::path dataFolder;
  // The game stopped on an internal failure inside an event; without it the
  // failure is thrown on into the event loop.
  std::function<void(const std::string& text)> stopped;
};

// What a match has carried, for the benchmarks: commands each way, and the
// time from this side's last command until the peer's next one arrived (the
// peer's turn start, so a round trip when the peer answers at once).
struct MatchTraffic {
  int sent = 0;
  int received = 0;
  std::vector<double> roundTripsMs;
};

// Network play as the main window runs it: the events of the game-server
// library, the lobby, and the in-game protocol over the engine's opponent
// seat. It lives as long as the game; the table window and the headless
// driver both drive it and show what it reports through NetworkHost.
class NetworkPlay {
 public:
  NetworkPlay(Game& game, const LobbyServices& lobby, const MatchServices& match);
  // Events still on their way go nowhere.
  ~NetworkPlay() { server_.SetEventSink({}); }
  NetworkPlay(const NetworkPlay&) = delete;
  NetworkPlay& operator=(const NetworkPlay&) = delete;

  Lobby& lobby() { return lobby_; }
  const Lobby& lobby() const { return lobby_; }

  // The lobby window: commands wait while it is open. Closing it with a match
  // set up starts the match.
  void OpenLobby(const LobbyFields& fields, bool autoLogin);
  void LobbyClosed(bool matchSetUp);
  bool lobbyWindowOpen() const { return lobbyOpen_; }

  // An event of the game-server library (window message 1990).
  void OnServerEvent(const GameServerEvent& event);

  // The engine's moves for the peer; nothing outside a match.
  void SendGameCommand(PeerToken token, const std::string& payload);
  // A saved game was loaded from file during the match; its table goes to the peer next.
  void SavedGameLoaded(const std::string& file);
  // The end of a hand holds the peer's commands until it is over.
  void DeferCommands();
  void PostProcessCommands();
  // The window runs an engine operation that lets its event loop run (a card
  // flight, a pause): the peer's commands wait until it has returned.
  void SetEngineRunning(bool running);
  // Window message 2026: applies the commands received.
  void HandleGameCommands();

  void StartMatch();
  void Disconnect();
  // The menu command "&Disconnect": asks first while a match runs.
  void DisconnectCommand();
  bool SaveAfterConnectionLoss();
  void SetConnectionStatus(int status);

  // The chat window's Enter: the line goes to the peer and into the chat.
  void SendChat(const std::string& text);
  // "Use Opponent's Rules".
  void AdoptOpponentRules();
  // The rules changed during a match: the peer learns them, and the sides compare.
  void AnnounceRules();
  // The menu command "&Rule Differences...".
  void ShowRuleDifferences();

  // A hand of this match lies on the table (dealt or loaded since it began).
  bool MatchHandOnTable() const { return matchHandOnTable_; }
  bool deferCommands() const { return deferForLobby_ || deferForHandEnd_ || engineRunning_; }
  const std::string& opponentRules() const { return opponentRules_; }
  int connectionStatus() const { return connectionStatus_; }
  CommandBuffer& incomingCommands() { return incoming_; }
  const MatchTraffic& traffic() const { return traffic_; }
  // Our commands and the peer's in this match (or the last one), as counted.
  const LedgerRecord& ledger() const { return ledger_.record(); }
  // Where the game is saved when the connection with the opponent breaks.
  std::string LostMatchFile() const;

 private:
  // Runs an event's work; an internal failure goes to MatchServices::stopped.
  void Guarded(const std::function<void()>& work);
  void MatchSetUp();
  void ReceiveGameCommand(const GameServerEvent& event);
  void PostHandleCommands();
  // False when the processing stops (another version).
  bool Apply(PeerToken token, const std::string& word, const std::vector<std::string>& fields);
  bool ReceivePlayerId(const std::vector<std::string>& fields);
  bool ReceiveDeal(const std::string& word, const std::vector<std::string>& fields);
  void ReceiveRules(const std::vector<std::string>& fields);
  void CompareWithPeer(const std::string& peerRules);
  void ConnectionLost();
  void Send(PeerToken token, const std::string& payload = "");
  void SendText(PeerToken token, const std::string& text);
  void ConfirmApplied();
  // The peer loaded a saved game: its table, or our own save of the same match when that is newer.
  void ResumeMatch(const std::string& payload, const Envelope& envelope);
  bool LoadOwnLostMatch(const std::string& text);
  void DealIfHandOver();

  Game& game_;
  GameServerApi& server_;
  EventLoop& loop_;
  NetworkHost& host_;
  MatchServices match_;
  Lobby lobby_;
  CommandBuffer incoming_;
  std::string opponentRules_;
  int connectionStatus_ = 0;
  bool lobbyOpen_ = false;
  bool deferForLobby_ = false;
  bool deferForHandEnd_ = false;
  bool engineRunning_ = false;
  bool processing_ = false;
  bool matchHandOnTable_ = false;
  bool joinMatchRoom_ = false;  // the match room could not be entered yet
  CommandLedger ledger_;
  std::optional<LedgerRecord> loadedLedger_;  // beside the saved game just loaded
  MatchTraffic traffic_;
  std::chrono::steady_clock::time_point lastSent_;
  bool awaitingPeer_ = false;
};

}  // namespace meldora
