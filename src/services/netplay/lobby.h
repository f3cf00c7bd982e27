#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/event_loop.h"
#include "core/protocol/game_server.h"
#include "core/rules/host.h"
#include "services/netplay/network_host.h"
#include "services/netplay/server_rotation.h"
#include "services/netplay/web_server.h"

namespace meldora {

struct GameState;

enum LobbyState : std::uint8_t {
  kOffline = 0,
  kLoggingIn = 1,
  kInLobby = 2,       // available for invitations
  kInviting = 3,      // waiting for the answer
  kAccepted = 4,      // waiting for the confirmation
  kLoggingOut = 5,    // waiting for the disconnected event
  kPlaying = 6,
};

enum LobbyType : std::uint8_t { kJustForFun = 0, kCompetition = 1, kPrivateRoom = 2 };

// What the lobby window's fields hold.
struct LobbyFields {
  std::string nickname;
  std::string privateRoom;
  int lobbyType = kJustForFun;
};

// The lobby window's controls as Refresh leaves them.
struct LobbyControls {
  bool login = false;
  bool logout = false;
  bool invite = false;
  bool cancel = false;
  bool close = false;
  bool closeHides = false;  // "Hide, stay avai&lable" rather than "C&lose"
  bool nicknameField = false;
  bool privateRoomField = false;
  bool chatColored = false;  // the chat takes the chosen colour; else both lists are empty
};

// What the lobby needs from the program.
struct LobbyServices {
  GameServerApi& server;
  EventLoop& loop;
  NetworkHost& host;
  Host& dialogs;
  HttpClient& http;
  std::function<std::string()> webServer;          // the vendor's web server
  std::function<ProxySettings()> proxy;
  std::function<std::string()> accountPassword;
  std::function<void(const std::string&)> saveNickname;  // "Network\Username"
};

// The nickname rule: at most 16 characters, blanks and bytes of 128 or more as "_".
std::string ApplyNicknameRule(const std::string& field);
std::string LobbyRoomName(int lobbyType, const std::string& privateRoomField);
// "Meldora#" + the invited player + "#" + the inviting one + "#", then the
// invitation's token (none from an older peer).
std::string MatchRoomName(const std::string& invited, const std::string& inviting, const std::string& token);

// The lobby: login to the game server, the lobby room's chat and lists, and
// the invitations that set a match up. One object for the whole run, so the
// player can hide the lobby window and stay available.
class Lobby {
 public:
  Lobby(const LobbyServices& services, GameState& match) : x_(services), match_(match) {}

  // The lobby window opens: with the player still available the lists are
  // asked for again; offline they are cleared, and autoLogin logs in.
  void Open(const LobbyFields& fields, bool autoLogin);

  void Login(const LobbyFields& fields);
  void Logout();
  void Invite(const std::string& name);
  void CancelInvite();
  void SendChat(const std::string& text);
  void ChangeLobbyType(const LobbyFields& fields);

  // An event while the lobby window is open.
  void HandleEvent(const GameServerEvent& event);
  // The library's connection to the server failed or was lost (its error
  // event): the next login goes to the next server of the list.
  void ServerFailed() { servers_.Failed(); }
  // An invitation message (event 2121 outside a match); gives the line for
  // the chat, if any. Only the partner of the state the lobby is in may change it.
  std::string HandleInviteMessage(const GameServerEvent& event);
  // Window message 2028: asks the player about the invitation.
  void AskInvitation();
  // Every room event, wherever it is handled: keeps currentRoom, and settles
  // the match room being made (an acceptance may wait for it). True when the
  // event needs nothing more.
  bool NoteRoom(int code, const std::string& room);
  // The side that did not make the match room enters it, once its partner owns it.
  void EnterMatchRoom();

  LobbyControls Controls(const std::string& nicknameField, const std::string& selectedName) const;
  // A login or logout is under way (waiting for the web server).
  bool busy() const { return busy_; }

  // The lobby's fields.
  std::uint8_t state = kOffline;
  std::string nickname;
  std::string partner;
  std::string serverHost;
  std::string matchRoom;
  std::string lobbyRoom;
  std::string privateRoom;
  std::int32_t serverPort = 0;
  bool beingInvited = false;
  std::string eventText;
  bool announceConnected = false;
  std::uint8_t lobbyType = kJustForFun;
  // The lobby room of the chosen type has been entered since the login.
  bool inLobbyRoom = false;
  // The room the player was last let into.
  std::string currentRoom;
  // lbLobby and lbCurrentMatches.
  std::vector<std::string> users;
  std::vector<std::string> currentMatches;

 private:
  void Line(std::string_view line) { x_.host.LobbyLine(std::string(line)); }
  void Refresh() { x_.host.LobbyChanged(); }
  void DropConnection(const std::string& line);
  void Send(const std::string& nickname, const std::string& message);
  void ToLobbyRoom();
  void FetchServerAddress(std::function<void()> then);
  void ConnectAndLogin(bool firstAttempt);
  void EndBusy();
  void EnteredRoom(const std::string& room);
  void CannotJoin(const GameServerEvent& event);
  std::string AcceptMessage() const;
  void Confirm();

  LobbyServices x_;
  GameState& match_;
  LobbyFields pending_;
  bool busy_ = false;
  // The invitation's token: the match room's name ends with it. Empty with an older peer.
  std::string roomToken_;
  bool matchRoomPending_ = false;  // this side is making the match room
  bool confirmWaitsForRoom_ = false;  // accepted: the partner comes in on the confirmation
  bool lobbyRoomRetried_ = false;  // the lobby room existed after all: joined once more
  bool acceptWaitsForRoom_ = false;
  std::vector<std::string> roomList_;
  ServerRotation servers_;
};

}  // namespace meldora
