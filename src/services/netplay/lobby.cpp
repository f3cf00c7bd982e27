// The lobby: login, the events of the lobby room, and the invitation protocol.
#include "services/netplay/lobby.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/protocol/command_buffer.h"
#include "core/protocol/random_token.h"
#include "core/rules/game_state.h"
#include "services/netplay/network_texts.h"

namespace meldora {

namespace {

// A match room's token: enough random digits that nobody makes the room first.
constexpr size_t kRoomTokenDigits = 16;
constexpr size_t kLongestRoomToken = 32;

const std::string kInviteRequest = "INVITE_REQUEST";
const std::string kInviteAccept = "INVITE_ACCEPT";
const std::string kInviteDeclined = "INVITE_DECLINED";
const std::string kInviteConfirmed = "INVITE_CONFIRMED";
const std::string kInviteCanceled = "INVITE_CANCELED";

// An event's text to its carriage return.
std::string LineOf(const std::string& text) { return text.substr(0, text.find('\r')); }

std::string Field(const std::string& text, int index) {
  std::string line = LineOf(text);
  for (int i = 0; i < index; ++i) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return "";
    line.erase(0, blank + 1);
  }
  return line.substr(0, line.find(' '));
}

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// What a message names after a key such as "#NICK=": the text up to the next "#".
std::string NamedField(const std::string& message, std::string_view key) {
  const size_t start = message.find(key);
  if (start == std::string::npos) return "";
  const size_t from = start + key.size();
  return message.substr(from, message.find('#', from) - from);
}

std::string NamedNickname(const std::string& message) { return NamedField(message, "#NICK="); }

// The token of the match room an invitation offers ("#ROOM=", after the
// nickname, where an older peer reads nothing); anything but letters and
// digits is no token.
std::string RoomToken(const std::string& message) {
  const std::string token = NamedField(message, "#ROOM=");
  const bool plain = token.size() <= kLongestRoomToken && std::all_of(token.begin(), token.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
                     });
  return plain ? token : "";
}

// "KIND#NICK=nickname##", with "#ROOM=token" before the end when there is a token.
std::string NickMessage(const std::string& kind, const std::string& nickname, const std::string& token) {
  return kind + "#NICK=" + nickname + (token.empty() ? "" : "#ROOM=" + token) + "##";
}

// "Meldora#B#A#" as "B - A".
std::string MatchName(const std::string& room) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t hash; (hash = room.find('#', start)) != std::string::npos; start = hash + 1)
    parts.push_back(room.substr(start, hash - start));
  parts.push_back(room.substr(start));
  return parts.size() >= 3 ? parts[1] + " - " + parts[2] : room;
}

}  // namespace

std::string ApplyNicknameRule(const std::string& field) {
  std::string nickname = field.substr(0, kLongestNickname);
  for (char& c : nickname)
    if (c == ' ' || static_cast<unsigned char>(c) >= 128) c = '_';
  return nickname;
}

std::string MatchRoomName(const std::string& invited, const std::string& inviting, const std::string& token) {
  return std::string(kMatchRoomMark) + invited + "#" + inviting + "#" + token;
}

std::string LobbyRoomName(int lobbyType, const std::string& privateRoomField) {
  switch (lobbyType) {
    case kCompetition:
      return std::string(kLadderRoom);
    case kPrivateRoom:
      return std::string(kPrivateRoomPrefix) + privateRoomField;
    default:
      return std::string(kEntryRoom);
  }
}

void Lobby::Open(const LobbyFields& fields, bool autoLogin) {
  privateRoom = std::string(kPrivateRoomPrefix) + fields.privateRoom;
  if (state != kOffline) {
    x_.server.GS_GetUserList(lobbyRoom);
    x_.server.GS_GetAllRooms(std::string(kClientTag));
  } else {
    users.clear();
    currentMatches.clear();
    if (autoLogin) Login(fields);
  }
  Refresh();
}

void Lobby::Login(const LobbyFields& fields) {
  if (fields.lobbyType == kPrivateRoom && fields.privateRoom.empty()) {
    x_.dialogs.MessageBox(MessageKind::Information, std::string(kMsgPrivateRoomMissing), Buttons::Ok);
    return;
  }
  if (busy_) return;
  busy_ = true;
  x_.host.SetWaitCursor(true);
  if (state != kOffline) {
    EndBusy();
    return;
  }
  x_.host.ClearLobbyChat();
  partner.clear();
  matchRoom.clear();
  roomToken_.clear();
  inLobbyRoom = false;
  lobbyRoomRetried_ = false;
  matchRoomPending_ = false;
  confirmWaitsForRoom_ = false;
  acceptWaitsForRoom_ = false;
  lobbyType = static_cast<std::uint8_t>(fields.lobbyType);
  lobbyRoom = LobbyRoomName(fields.lobbyType, fields.privateRoom);
  pending_ = fields;
  try {
    if (serverHost.empty() || serverPort == 0) FetchServerAddress([this] { ConnectAndLogin(true); });
    else ConnectAndLogin(true);
  } catch (const std::exception&) {
    Line(kLineNoConnection);
    EndBusy();
  }
}

void Lobby::FetchServerAddress(std::function<void()> then) {
  x_.http.Get(WebAddress(x_.webServer(), kGameServerListPath), x_.proxy(),
              [this, then = std::move(then)](std::optional<std::string> body) {
                const ServerAddress address = body && !body->empty() ? ParseServerList(*body) : ServerAddress{};
                serverHost = address.host;
                serverPort = address.port;
                if (!body || body->empty()) Line(kLineNoServerData);
                try {
                  then();
                } catch (const std::exception&) {
                  Line(kLineNoConnection);
                  EndBusy();
                }
              });
}

void Lobby::ConnectAndLogin(bool firstAttempt) {
  if (serverHost.empty() || serverPort == 0) {
    EndBusy();
    return;
  }
  if (firstAttempt) Line(kLineConnecting);
  const auto connect = [this](const ServerAddress& server) {
    return x_.server.GS_Connect(server.host, server.port) >= 0;
  };
  if (!servers_.Connect(serverHost, serverPort, connect)) {
    // The address may have moved: ask for it once more.
    if (firstAttempt) {
      FetchServerAddress([this] { ConnectAndLogin(false); });
      return;
    }
    Line(kLineCannotLogin);
    EndBusy();
    return;
  }
  nickname = ApplyNicknameRule(pending_.nickname);
  // Only names that no other can pass for take part: no account is made for another.
  if (!IsValidNickname(nickname)) {
    Line(kInvalidNicknameText);
    EndBusy();
    return;
  }
  privateRoom = std::string(kPrivateRoomPrefix) + pending_.privateRoom;
  // No password (the secrets said why): the caller reports it, the lobby stays offline.
  const std::string password = x_.accountPassword();
  state = kLoggingIn;
  announceConnected = true;
  x_.server.GS_Login(nickname, password, std::string(kClientTag));
  EndBusy();
}

void Lobby::EndBusy() {
  busy_ = false;
  x_.host.SetWaitCursor(false);
  Refresh();
}

void Lobby::Logout() {
  if (busy_) return;
  busy_ = true;
  try {
    if (state == kLoggingIn || state == kInLobby) {
      x_.server.GS_Disconnect();
      state = kLoggingOut;
    } else {
      state = kOffline;
    }
  } catch (const std::exception&) {
    state = kOffline;
  }
  users.clear();
  currentMatches.clear();
  x_.host.ClearLobbyChat();
  busy_ = false;
  Refresh();
}

void Lobby::Send(const std::string& to, const std::string& message) { x_.server.GS_PrivateGameCommand(to, message); }

void Lobby::ToLobbyRoom() { x_.server.GS_JoinRoom(lobbyRoom); }

// The inviting side makes the match room at once, under a name that ends
// with a token nobody can foresee, and tells the token in the invitation; an
// older peer reads the nickname only and makes a room of the old name.
void Lobby::Invite(const std::string& name) {
  if (!IsValidNickname(name)) return;
  state = kInviting;
  partner = name;
  roomToken_ = UnpredictableToken(kRoomTokenDigits);
  matchRoom = MatchRoomName(partner, nickname, roomToken_);
  matchRoomPending_ = true;
  acceptWaitsForRoom_ = false;
  confirmWaitsForRoom_ = false;
  x_.server.GS_CreateMatchRoom(matchRoom, partner);
  Send(partner, NickMessage(kInviteRequest, nickname, roomToken_));
  Line(kLineInviting);
  Refresh();
}

void Lobby::CancelInvite() {
  // Nothing is sent: a later acceptance is answered with "INVITE_CANCELED##",
  // and so is one that waits for the room.
  if (std::exchange(confirmWaitsForRoom_, false)) Send(partner, kInviteCanceled + "##");
  state = kInLobby;
  Line(kLineInviteCanceled);
  ToLobbyRoom();
  Refresh();
}

void Lobby::SendChat(const std::string& text) { x_.server.GS_PublicMessage(text); }

void Lobby::ChangeLobbyType(const LobbyFields& fields) {
  lobbyType = static_cast<std::uint8_t>(fields.lobbyType);
  lobbyRoom = LobbyRoomName(fields.lobbyType, fields.privateRoom);
  if (state == kInLobby) ToLobbyRoom();
  Refresh();
}

void Lobby::DropConnection(const std::string& line) {
  Line(line);
  x_.server.GS_Disconnect();
  state = kOffline;
  x_.host.SetWaitCursor(false);
  Refresh();
}

void Lobby::EnteredRoom(const std::string& room) {
  if (StartsWith(room, kEntryRoom)) {
    if (room != lobbyRoom) ToLobbyRoom();
    x_.server.GS_GetAllRooms(std::string(kClientTag));
    if (announceConnected) {
      announceConnected = false;
      Line(kLineConnected);
    }
  }
  if (StartsWith(room, lobbyRoom)) {
    inLobbyRoom = true;
    lobbyRoomRetried_ = false;
    Refresh();
    x_.server.GS_GetUserList(lobbyRoom);
  }
}

void Lobby::CannotJoin(const GameServerEvent& event) {
  const std::string room = LineOf(event.text);
  if (event.condition == "conflict") return DropConnection(NicknameTakenText(nickname, room));
  if (StartsWith(room, lobbyRoom)) return x_.server.GS_CreateRoom(lobbyRoom, "0");
  DropConnection("Cannot join: room " + room + " does not exist");
}

void Lobby::HandleEvent(const GameServerEvent& event) {
  using namespace gs;
  const int code = event.code;
  const std::string& text = event.text;
  const std::string whole = LineOf(text);
  // Users and their messages: only a name a player can have is somebody.
  const bool fromPlayer = IsValidNickname(event.sender);
  switch (code) {
    case kDisconnected:
      state = kOffline;
      x_.host.SetWaitCursor(false);
      break;
    case kError:
      DropConnection("Unknown error: " + whole);
      return;
    case kLoginAccepted:
      x_.saveNickname(nickname);
      x_.server.GS_GetMOTD();
      state = kInLobby;
      break;
    case kUnknownUser:
      try {
        x_.server.GS_Register(nickname, x_.accountPassword(), std::string(kClientTag));
      } catch (const std::exception&) {
        DropConnection(std::string(kLineNoConnection));
        return;
      }
      break;
    case kAlreadyLoggedIn:
      DropConnection(
          "Cannot log in: this user is already logged in. If you got disconnected, please wait a few minutes "
          "before logging in again.");
      return;
    case kBanned:
      DropConnection("Cannot log in: username has been banned.");
      return;
    case kNameInUse:
      DropConnection("Cannot register: this username is already in use.");
      return;
    case kNameTooLong:
      DropConnection("Cannot register: this username is too long (max 16 characters).");
      return;
    case kRegisterLoggedIn:
      DropConnection("Cannot register: this username is already logged in.");
      return;
    case kNewerClientRequired:
      Line("Please upgrade to the latest version of Meldora.");
      break;
    case kNewerClientDownload:
      DropConnection("Please upgrade to the latest version of Meldora. You can download it from " + Field(text, 2));
      return;
    case kUnknownClientVersion:
      DropConnection("Error: unknown client version. Please contact " + std::string(kSupportAddress));
      return;
    case kChatNotDelivered:
      DropConnection("Unable to send chat message.");
      return;
    case kMotdStart:
      Line("");
      Line(kLineMotdStart);
      break;
    case kMotdLine:
      Line(whole);
      break;
    case kMotdEnd:
      Line(kLineMotdEnd);
      Line("");
      break;
    case kEnteredRoom:
    case kEnteredRoomAgain:
      EnteredRoom(whole);
      break;
    case kCannotJoin:
      CannotJoin(event);
      return;
    case kCannotCloseRoom:
      DropConnection("Cannot close room: you are not the owner");
      return;
    case kMatchRoomExists:
      // The lobby room that could not be joined has been made meanwhile by
      // someone else: one more try. A match room being made settles in
      // NoteRoom; nobody enters a match room that a stranger made.
      if (StartsWith(whole, lobbyRoom) && !std::exchange(lobbyRoomRetried_, true)) ToLobbyRoom();
      else DropConnection(RoomClosedText(whole));
      return;
    case kUserListStart:
      users.clear();
      break;
    case kUserListItem:
      if (fromPlayer) users.push_back(event.sender);
      break;
    case kUserEntered:
      if (!fromPlayer) break;
      if (std::find(users.begin(), users.end(), event.sender) == users.end()) users.push_back(event.sender);
      x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kUserLeft:
      if (!fromPlayer) break;
      std::erase(users, event.sender);
      x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kUserGone:
      if (!fromPlayer) break;
      if (std::erase(users, event.sender) == 0) x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kRoomListStart:
      roomList_.clear();
      break;
    case kRoomListItem:
      if (Contains(whole, kMatchRoomMark)) roomList_.push_back(MatchName(whole));
      break;
    case kRoomListEnd:
      currentMatches = roomList_;
      break;
    case kPublicChat:
      if (fromPlayer) Line(event.sender + ": " + LineOf(event.message));
      break;
    case kPrivateCommand:
      if (const std::string line = HandleInviteMessage(event); !line.empty()) Line(line);
      break;
    default:
      break;
  }
  Refresh();
}

// Every message names its sender's nickname in its text; the server names the
// sender too (apart from the text), and a message that names anybody else is
// not believed. In each state only that state's partner may change it.
std::string Lobby::HandleInviteMessage(const GameServerEvent& event) {
  const std::string& sender = event.sender;
  if (!IsValidNickname(sender)) return "";
  const std::string text = CommandText(event.message);
  const std::string named = NamedNickname(text);
  if (StartsWith(text, kInviteRequest)) {
    if (!SameNickname(named, sender)) return "";
    // One invitation at a time: whoever asks meanwhile hears that the player
    // is busy, and the partner stays who it is.
    if (beingInvited || state != kInLobby) {
      Send(sender, kInviteDeclined + "##");
      return DeclinedBecauseInvitedText(named);
    }
    beingInvited = true;
    partner = named;
    roomToken_ = RoomToken(text);
    matchRoom = MatchRoomName(nickname, named, roomToken_);
    acceptWaitsForRoom_ = false;
    // An older inviter enters the room that the invited side makes.
    matchRoomPending_ = roomToken_.empty();
    if (matchRoomPending_) x_.server.GS_CreateMatchRoom(matchRoom, partner);
    x_.loop.Post([this] { AskInvitation(); });
    return "";
  }
  if (Contains(text, kInviteAccept)) {
    if (!SameNickname(named, sender)) return "";
    const std::string token = RoomToken(text);
    if (state != kInviting || !SameNickname(named, partner) || (!token.empty() && token != roomToken_)) {
      Send(sender, kInviteCanceled + "##");
      return "";
    }
    partner = named;
    if (token.empty()) {
      // An older peer made the room of the old name and waits there.
      roomToken_.clear();
      matchRoomPending_ = false;
      matchRoom = MatchRoomName(partner, nickname, "");
      Confirm();
      EnterMatchRoom();
    } else if (matchRoomPending_) {
      // The partner comes into the room on the confirmation: it must be ready by then.
      confirmWaitsForRoom_ = true;
    } else {
      Confirm();
    }
    return "";
  }
  // The answers carry no name: only the partner's count.
  if (!SameNickname(sender, partner)) return "";
  if (Contains(text, kInviteDeclined)) {
    if (state != kInviting) return "";
    state = kInLobby;
    matchRoomPending_ = false;
    ToLobbyRoom();
    return std::string(kLineDeclined);
  }
  if (Contains(text, kInviteConfirmed)) {
    if (state != kAccepted) return "";
    state = kPlaying;
    match_.networkRole = NetworkRole::Invited;
    match_.ownName = nickname;
    match_.opponentName = sender;
    if (!roomToken_.empty()) EnterMatchRoom();
    return std::string(kLineAccepted);
  }
  if (Contains(text, kInviteCanceled)) {
    if (state != kAccepted) return "";
    state = kInLobby;
    matchRoomPending_ = false;
    acceptWaitsForRoom_ = false;
    ToLobbyRoom();
    return std::string(kLineCanceled);
  }
  return "";
}

std::string Lobby::AcceptMessage() const {
  return NickMessage(kInviteAccept, nickname, roomToken_);
}

// The match is set up on this, the inviting side.
void Lobby::Confirm() {
  state = kPlaying;
  match_.networkRole = NetworkRole::Inviter;
  match_.ownName = nickname;
  match_.opponentName = partner;
  Send(partner, kInviteConfirmed + "##");
}

void Lobby::EnterMatchRoom() { x_.server.GS_JoinMatchRoom(matchRoom, partner); }

void Lobby::AskInvitation() {
  x_.host.AlertInvitation();
  bool accept = false;
  if (state == kInLobby) {
    accept = x_.dialogs.MessageBox(MessageKind::Confirmation, InvitationQuestionText(partner), Buttons::YesNo) ==
             Answer::Yes;
  }
  if (accept) {
    // Both players invited each other meanwhile: the one whose nickname sorts
    // first goes on.
    if (state != kInLobby && !(nickname < partner)) {
      beingInvited = false;
      Refresh();
      return;
    }
    state = kAccepted;
    // An older inviter enters the room this side makes on the confirmation: it must be there by then.
    if (matchRoomPending_) acceptWaitsForRoom_ = true;
    else Send(partner, AcceptMessage());
  } else {
    Send(partner, kInviteDeclined + "##");
    matchRoomPending_ = false;
    ToLobbyRoom();
  }
  beingInvited = false;
  Refresh();
}

bool Lobby::NoteRoom(int code, const std::string& room) {
  const bool entered = code == gs::kEnteredRoom || code == gs::kEnteredRoomAgain;
  if (entered) {
    currentRoom = room;
    // The invitation ended while its room was being made: back to the lobby room.
    const bool wanted = SameNickname(room, matchRoom) &&
                        (beingInvited || state == kInviting || state == kAccepted || state == kPlaying);
    if (StartsWith(room, kMatchRoomMark) && !wanted) ToLobbyRoom();
  }
  const bool settles = entered || code == gs::kCannotJoin || code == gs::kMatchRoomExists;
  if (!settles || !matchRoomPending_ || !SameNickname(room, matchRoom)) return false;
  matchRoomPending_ = false;
  // Accepted or confirmed all the same when the room cannot be had: the match needs no room.
  if (std::exchange(acceptWaitsForRoom_, false) && state == kAccepted) Send(partner, AcceptMessage());
  if (std::exchange(confirmWaitsForRoom_, false) && state == kInviting) Confirm();
  return !entered;
}

LobbyControls Lobby::Controls(const std::string& nicknameField, const std::string& selectedName) const {
  LobbyControls c;
  c.login = state == kOffline && nicknameField.size() >= 2;
  c.logout = state == kInLobby;
  c.close = state == kOffline || state == kInLobby;
  c.closeHides = state == kInLobby;
  c.invite = state == kInLobby && !selectedName.empty() && selectedName != nickname;
  c.cancel = state == kInviting;
  c.nicknameField = state == kOffline;
  c.privateRoomField = state == kOffline && lobbyType == kPrivateRoom;
  c.chatColored = state == kInLobby;
  return c;
}

}  // namespace meldora
