// The lobby: login, the events of the lobby room, and the invitation protocol.
#include "network/lobby.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/game_state.h"
#include "network/command_buffer.h"
#include "network/network_texts.h"

namespace meldora {

namespace {

// Nicknames are cut to this many bytes by ApplyNicknameRule, and the kNameTooLong text gives the
// same limit.
constexpr size_t kNicknameLimit = 16;

// Private-command kinds of the invitation protocol. Requests and acceptances carry
// "#NICK=<name>##"; declines, confirmations and cancellations end in just "##".
const std::string kInviteRequest = "INVITE_REQUEST";
const std::string kInviteAccept = "INVITE_ACCEPT";
const std::string kInviteDeclined = "INVITE_DECLINED";
const std::string kInviteConfirmed = "INVITE_CONFIRMED";
const std::string kInviteCanceled = "INVITE_CANCELED";

// An event's text to its carriage return.
std::string LineOf(const std::string& text) { return text.substr(0, text.find('\r')); }

// The text up to the first blank of the event's first line, or the whole line when it has no
// blank.
std::string FirstField(const std::string& text) {
  const std::string line = LineOf(text);
  return line.substr(0, line.find(' '));
}

// The fields after the first one.
std::string AfterFirstField(const std::string& text) {
  const std::string line = LineOf(text);
  const size_t blank = line.find(' ');
  return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// Field 0 is the first blank-separated word of the first line, and an index past the last field
// gives an empty string. For "a b c", Field(text, 2) is "c".
std::string Field(const std::string& text, int index) {
  std::string line = LineOf(text);
  for (int i = 0; i < index; ++i) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return "";
    line.erase(0, blank + 1);
  }
  return line.substr(0, line.find(' '));
}

// rfind from position 0 only checks for a match at the very start.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The nickname a message names: between "#NICK=" and the next "#".
std::string NamedNickname(const std::string& message) {
  const size_t start = message.find("#NICK=");
  if (start == std::string::npos) return "";
  const size_t from = start + 6;
  // With no '#' after the name, find gives npos and substr takes the rest of the message. For
  // "INVITE_ACCEPT#NICK=Ann##" the result is "Ann".
  return message.substr(from, message.find('#', from) - from);
}

// For kind INVITE_REQUEST and nickname Ann this gives "INVITE_REQUEST#NICK=Ann##".
std::string NickMessage(const std::string& kind, const std::string& nickname) {
  return kind + "#NICK=" + nickname + "##";
}

// "Meldora#B#A#" as "B - A".
std::string MatchName(const std::string& room) {
  // Splits at every '#'. A room with fewer than three parts is shown unchanged.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t hash; (hash = room.find('#', start)) != std::string::npos; start = hash + 1)
    parts.push_back(room.substr(start, hash - start));
  parts.push_back(room.substr(start));
  return parts.size() >= 3 ? parts[1] + " - " + parts[2] : room;
}

}  // namespace

// Keeps at most 16 bytes and turns blanks and every byte of 128 or above into '_'. A multibyte
// UTF-8 character therefore becomes several underscores, so a cut inside one leaves no broken
// character.
std::string ApplyNicknameRule(const std::string& field) {
  std::string nickname = field.substr(0, kNicknameLimit);
  for (char& c : nickname)
    if (c == ' ' || static_cast<unsigned char>(c) >= 128) c = '_';
  return nickname;
}

// Competition lobbies share the ladder room, and private ones use the prefix plus the typed field.
// Every other type uses the entry room.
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

// When already connected, only the user and room lists are asked for again. Offline, the shown
// lists are emptied and a login may start. Refresh runs in both cases.
void TLobby::Open(const LobbyFields& fields, bool autoLogin) {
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

// A private room with no name is refused before anything else. A second call while an attempt is
// in progress is ignored through busy_, which EndBusy clears on each path that ends the attempt.
void TLobby::Login(const LobbyFields& fields) {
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
  inLobbyRoom = false;
  acceptWaitsForRoom_ = false;
  lobbyType = static_cast<std::uint8_t>(fields.lobbyType);
  lobbyRoom = LobbyRoomName(fields.lobbyType, fields.privateRoom);
  // The fields are kept because the connection may be made later, in the HTTP callback, after the
  // caller's fields are gone.
  pending_ = fields;
  try {
    // With no known address, the server list is fetched first and the connection is made from its
    // callback.
    if (serverHost.empty() || serverPort == 0) FetchServerAddress([this] { ConnectAndLogin(true); });
    else ConnectAndLogin(true);
  } catch (const std::exception&) {
    Line(kLineNoConnection);
    EndBusy();
  }
}

// The body is parsed only when present and not empty; otherwise host and port are emptied, which
// makes ConnectAndLogin end the attempt. Exceptions from the continuation are caught here because
// it runs outside Login's try block.
void TLobby::FetchServerAddress(std::function<void()> then) {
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

// firstAttempt is true from Login and false from the retry, so a refused connection refetches the
// address at most once.
void TLobby::ConnectAndLogin(bool firstAttempt) {
  if (serverHost.empty() || serverPort == 0) {
    EndBusy();
    return;
  }
  if (firstAttempt) Line(kLineConnecting);
  if (x_.server.GS_Connect(serverHost, serverPort) < 0) {
    // The address may have moved: ask for it once more.
    if (firstAttempt) {
      FetchServerAddress([this] { ConnectAndLogin(false); });
      return;
    }
    Line(kLineCannotLogin);
    EndBusy();
    return;
  }
  // The nickname is fixed only once the socket is up, from the fields kept in pending_.
  nickname = ApplyNicknameRule(pending_.nickname);
  privateRoom = std::string(kPrivateRoomPrefix) + pending_.privateRoom;
  // No password (the secrets said why): the caller reports it, the lobby stays offline.
  const std::string password = x_.accountPassword();
  // kLoggingIn lasts until the server's login answer. announceConnected makes the next entry into
  // an entry room print the connected line once.
  state = kLoggingIn;
  announceConnected = true;
  x_.server.GS_Login(nickname, password, std::string(kClientTag));
  EndBusy();
}

void TLobby::EndBusy() {
  busy_ = false;
  x_.host.SetWaitCursor(false);
  Refresh();
}

// Only a connected or logging-in lobby is disconnected, and it then waits in kLoggingOut. Any
// other state, or a disconnect that throws, goes straight to kOffline.
void TLobby::Logout() {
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

void TLobby::Send(const std::string& to, const std::string& message) { x_.server.GS_PrivateGameCommand(to, message); }

void TLobby::ToLobbyRoom() { x_.server.GS_JoinRoom(lobbyRoom); }

void TLobby::Invite(const std::string& name) {
  state = kInviting;
  partner = name;
  // The partner is remembered so that only this name's acceptance is taken later. The request
  // names the player's own nickname.
  Send(partner, NickMessage(kInviteRequest, nickname));
  Line(kLineInviting);
  Refresh();
}

void TLobby::CancelInvite() {
  // Nothing is sent: a later acceptance is answered with "INVITE_CANCELED##".
  state = kInLobby;
  Line(kLineInviteCanceled);
  ToLobbyRoom();
  Refresh();
}

void TLobby::SendChat(const std::string& text) { x_.server.GS_PublicMessage(text); }

// Changing the type while in the lobby moves to the new room at once; otherwise the new room is
// used at the next login.
void TLobby::ChangeLobbyType(const LobbyFields& fields) {
  lobbyType = static_cast<std::uint8_t>(fields.lobbyType);
  lobbyRoom = LobbyRoomName(fields.lobbyType, fields.privateRoom);
  if (state == kInLobby) ToLobbyRoom();
  Refresh();
}

// Used for the fatal server answers: the line is shown, the connection is closed and the lobby
// goes offline without waiting for a disconnect event.
void TLobby::DropConnection(const std::string& line) {
  Line(line);
  x_.server.GS_Disconnect();
  state = kOffline;
  x_.host.SetWaitCursor(false);
  Refresh();
}

// Entering an entry room sends the player on to the chosen lobby room when it differs, and asks
// for the rooms. The lobby room itself, matched by prefix, sets inLobbyRoom and asks for its user
// list.
void TLobby::EnteredRoom(const std::string& room) {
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
    Refresh();
    x_.server.GS_GetUserList(lobbyRoom);
  }
}

void TLobby::HandleEvent(int code, const std::string& text) {
  using namespace gs;
  // Most cases use only the first line. FirstField and Field reread the raw text and cut it the
  // same way.
  const std::string whole = LineOf(text);
  switch (code) {
    // Breaks rather than returns, so Refresh still runs. The cases that call DropConnection return
    // because it refreshes itself.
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
      // An unknown user is registered with the same name and password, and a register call that
      // throws ends the connection.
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
      // A missing lobby room is created with "0" as the second argument. Any other room that
      // cannot be joined ends the connection.
      if (StartsWith(whole, lobbyRoom)) x_.server.GS_CreateRoom(lobbyRoom, "0");
      else DropConnection("Cannot join: room " + whole + " does not exist");
      return;
    case kCannotCloseRoom:
      DropConnection("Cannot close room: you are not the owner");
      return;
    case kMatchRoomExists:
      // When the match room already exists, it is joined instead.
      x_.server.GS_JoinRoom(matchRoom);
      break;
    case kUserListStart:
      users.clear();
      break;
    case kUserListItem:
      users.push_back(FirstField(text));
      break;
    case kUserEntered:
      // A user is added only once. Each arrival or departure asks for the room list again, so the
      // list of matches follows.
      if (std::find(users.begin(), users.end(), FirstField(text)) == users.end()) users.push_back(FirstField(text));
      x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kUserLeft:
      std::erase(users, FirstField(text));
      x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kUserGone:
      // The room list is requested only when the gone user was not in the list.
      if (std::erase(users, FirstField(text)) == 0) x_.server.GS_GetAllRooms(std::string(kClientTag));
      break;
    case kRoomListStart:
      // Rooms are gathered in roomList_ and copied to currentMatches only at the list's end, so
      // the shown matches change once per complete list.
      roomList_.clear();
      break;
    case kRoomListItem:
      // Only rooms carrying the match mark are listed, in "B - A" form.
      if (Contains(whole, kMatchRoomMark)) roomList_.push_back(MatchName(whole));
      break;
    case kRoomListEnd:
      currentMatches = roomList_;
      break;
    case kPublicChat:
      Line(FirstField(text) + ": " + AfterFirstField(text));
      break;
    case kPrivateCommand:
      if (const std::string line = HandleInviteMessage(text); !line.empty()) Line(line);
      break;
    default:
      break;
  }
  Refresh();
}

// Every message names its sender's nickname in its text; the server names the
// sender too, and a message that names anybody else is not believed.
std::string TLobby::HandleInviteMessage(const std::string& event) {
  const PrivateMessage m = SplitPrivateMessage(event);
  const std::string named = NamedNickname(m.text);
  // A request is declined at once while already invited or inviting. Otherwise the invited side
  // creates the room, and the question is asked through the event loop after this event returns.
  if (StartsWith(m.text, kInviteRequest)) {
    if (!SameNickname(named, m.sender)) return "";
    if (beingInvited || state == kInviting) {
      Send(named, kInviteDeclined + "##");
      return DeclinedBecauseInvitedText(named);
    }
    beingInvited = true;
    partner = named;
    // For invitee Bob and inviter Ann this is the mark followed by "Bob#Ann#". The inviter builds
    // the same name on acceptance as partner#nickname#.
    matchRoom = std::string(kMatchRoomMark) + nickname + "#" + named + "#";
    x_.server.GS_CreateRoom(matchRoom, "2");
    x_.loop.Post([this] { AskInvitation(); });
    return "";
  }
  if (Contains(m.text, kInviteAccept)) {
    if (!SameNickname(named, m.sender)) return "";
    // An acceptance counts only while inviting and only from the invited partner. Any other, such
    // as one that comes after CancelInvite, is answered with INVITE_CANCELED.
    if (state != kInviting || named != partner) {
      Send(named, kInviteCanceled + "##");
      return "";
    }
    state = kPlaying;
    // The inviter takes network role 1, and the invited player takes role 0 on confirmation.
    match_.networkRole = 1;
    match_.ownName = nickname;
    match_.opponentName = named;
    matchRoom = std::string(kMatchRoomMark) + partner + "#" + nickname + "#";
    Send(named, kInviteConfirmed + "##");
    x_.server.GS_JoinRoom(matchRoom);
    return "";
  }
  // The answers carry no name: only the partner's count.
  if (!SameNickname(m.sender, partner)) return "";
  // A decline ends an invitation only while inviting; a stray one is ignored.
  if (Contains(m.text, kInviteDeclined)) {
    if (state != kInviting) return "";
    state = kInLobby;
    ToLobbyRoom();
    return std::string(kLineDeclined);
  }
  if (Contains(m.text, kInviteConfirmed)) {
    // Confirmation and cancellation are taken only after this side has accepted.
    if (state != kAccepted) return "";
    state = kPlaying;
    match_.networkRole = 0;
    match_.ownName = nickname;
    match_.opponentName = m.sender;
    return std::string(kLineAccepted);
  }
  if (Contains(m.text, kInviteCanceled)) {
    if (state != kAccepted) return "";
    state = kInLobby;
    ToLobbyRoom();
    return std::string(kLineCanceled);
  }
  return "";
}

// Runs from the event loop after a request. If the state has left kInLobby by then, no question is
// asked and the invitation is declined.
void TLobby::AskInvitation() {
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
    // kAccepted makes the partner's later INVITE_CONFIRMED or INVITE_CANCELED count.
    state = kAccepted;
    // The inviter enters the match room on the confirmation: it must be there by then.
    if (SameNickname(currentRoom, matchRoom)) Send(partner, NickMessage(kInviteAccept, nickname));
    else acceptWaitsForRoom_ = true;
  } else {
    // A decline also sends the player back to the lobby room.
    Send(partner, kInviteDeclined + "##");
    ToLobbyRoom();
  }
  beingInvited = false;
  Refresh();
}

// Called for room events. It remembers each entered room and sends the acceptance AskInvitation
// held back once the match room is entered or refused. std::exchange clears the flag, so this
// happens once; the result is true only for a refused match room.
bool TLobby::NoteRoom(int code, const std::string& room) {
  const bool entered = code == gs::kEnteredRoom || code == gs::kEnteredRoomAgain;
  if (entered) currentRoom = room;
  if (!(entered || code == gs::kCannotJoin) || !SameNickname(room, matchRoom) ||
      !std::exchange(acceptWaitsForRoom_, false))
    return false;
  // Accepted all the same when the room cannot be had: the match needs no room.
  if (state == kAccepted) Send(partner, NickMessage(kInviteAccept, nickname));
  return code == gs::kCannotJoin;
}

// Derives the controls from the state: login needs a nickname field of at least two characters,
// invite needs a selected user other than oneself, and cancel is offered only while inviting.
LobbyControls TLobby::Controls(const std::string& nicknameField, const std::string& selectedName) const {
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
