/*
 * Stands in for the game server in memory. FakeServer holds the accounts, the rooms keyed by
 * lower-cased name, and the live FakeClients. Every GS_ method here records itself in calls, and
 * apart from GS_Connect, which returns a code, they answer only through Emit. Emit posts each
 * event to loop_, so answers arrive when the test runs the loop, in the order they were emitted.
 * Names are compared lower-cased throughout, while events carry nicknames as they were typed. A
 * client's destructor disconnects it and removes it from clients_, and delivery checks that list
 * again, so events for a destroyed client are dropped.
 */
#include "fake_server.h"

#include <algorithm>
#include <cctype>

namespace meldora::testing {

// Lower-cases one byte at a time. The cast to unsigned char keeps tolower away from negative
// values. For example, "LOBBY-Meldora501" becomes the lobby's key "lobby-meldora501".
std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

std::unique_ptr<FakeClient> FakeServer::NewClient() {
  // The caller owns the client while the server keeps only the pointer; the client's destructor
  // takes that pointer out again.
  auto client = std::make_unique<FakeClient>(*this);
  clients_.push_back(client.get());
  return client;
}

void FakeServer::Emit(FakeClient* to, int code, const std::string& text) { Emit(to, PlainEvent(code, text)); }

void FakeServer::Emit(FakeClient* to, GameServerEvent event) {
  // The client may be gone by the time the event would arrive.
  loop_.Post([this, to, event = std::move(event)] {
    // The check runs when the event is delivered, not when it is emitted, so a client destroyed in
    // between gets nothing. A client without a sink also gets nothing.
    if (std::find(clients_.begin(), clients_.end(), to) == clients_.end() || !to->sink_) return;
    to->sink_(event);
  });
}

bool FakeServer::MayEnter(const FakeClient* client, const Room& room) const {
  const std::string who = Folded(client->nickname_);
  // A room with no member list is open to all; otherwise only its owner and its listed members may
  // enter. A capacity of 0 means no limit, so a match room of capacity 2 takes its owner and one
  // more.
  if (room.members.empty() || who == room.owner || room.members.count(who)) {
    return room.capacity == 0 || static_cast<int>(room.occupants.size()) < room.capacity;
  }
  return false;
}

// Only logged-in clients count; returns null when no one matches.
FakeClient* FakeServer::Online(const std::string& nickname) {
  for (FakeClient* c : clients_)
    if (c->loggedIn_ && Folded(c->nickname_) == Folded(nickname)) return c;
  return nullptr;
}

void FakeServer::Leave(FakeClient* client) {
  if (client->room_.empty()) return;
  // room_ already holds the folded key that Enter stored, so this lookup finds the room the client
  // is in.
  Room& room = rooms[client->room_];
  room.occupants.erase(Folded(client->nickname_));
  // The departing client is erased first, so only the others hear that it left.
  for (const std::string& other : room.occupants)
    if (FakeClient* c = Online(other)) Emit(c, UserEvent(gs::kUserLeft, client->nickname_));
  // A room lives while someone is in it.
  if (room.occupants.empty()) rooms.erase(client->room_);
  client->room_.clear();
}

void FakeServer::Enter(FakeClient* client, const std::string& name) {
  // Leaving first keeps a client in at most one room, and the old room hears of the departure
  // before the new room hears of the arrival.
  Leave(client);
  // operator[] creates the room if it is missing. The occupants are told before the client is
  // added, so the client never hears of its own arrival.
  Room& room = rooms[Folded(name)];
  for (const std::string& other : room.occupants)
    if (FakeClient* c = Online(other)) Emit(c, UserEvent(gs::kUserEntered, client->nickname_));
  room.occupants.insert(Folded(client->nickname_));
  client->room_ = Folded(name);
  // The event carries the room's stored display name, not the caller's spelling.
  Emit(client, gs::kEnteredRoom, room.name);
}

void FakeServer::LogIn(FakeClient* client, const std::string& nickname) {
  client->loggedIn_ = true;
  client->nickname_ = nickname;
  Emit(client, gs::kLoginAccepted, "");
  // The lobby is removed whenever it empties, so it is made again here, with its display name,
  // whenever it does not exist.
  Room& entry = rooms["lobby-meldora501"];
  if (entry.name.empty()) entry.name = "LOBBY-Meldora501";
  Enter(client, entry.name);
}

FakeClient::~FakeClient() {
  // The kDisconnected event this emits is delivered only after the erase below, so it is dropped.
  GS_Disconnect();
  std::erase(server_.clients_, this);
}

int FakeClient::GS_Connect(const std::string& host, int port) {
  calls.push_back("GS_Connect " + host + ":" + std::to_string(port));
  ++connectCalls;
  // Fails with -1 and no event when the server is unreachable or the host or port differ from the
  // server's.
  if (!server_.reachable || host != server_.host || port != server_.port) return -1;
  connected_ = true;
  return 0;
}

void FakeClient::GS_Login(const std::string& nickname, const std::string& password, const std::string&) {
  calls.push_back("GS_Login " + nickname);
  // Names longer than 16 characters are refused before any account lookup.
  if (nickname.size() > 16) return server_.Emit(this, gs::kNameTooLong, nickname);
  const auto account = server_.accounts.find(Folded(nickname));
  // An unknown account and a wrong password both get the same event.
  if (account == server_.accounts.end() || account->second != password)
    return server_.Emit(this, gs::kUnknownUser, nickname);
  // The online check folds case, so "Bob" is refused while "bob" is logged in.
  if (server_.Online(nickname)) return server_.Emit(this, gs::kAlreadyLoggedIn, nickname);
  server_.LogIn(this, nickname);
}

void FakeClient::GS_Register(const std::string& nickname, const std::string& password, const std::string&) {
  calls.push_back("GS_Register " + nickname);
  // Registration logs in at once. A name already taken in any letter case is refused.
  if (server_.accounts.count(Folded(nickname))) return server_.Emit(this, gs::kNameInUse, nickname);
  server_.accounts[Folded(nickname)] = password;
  server_.LogIn(this, nickname);
}

void FakeClient::GS_Disconnect() {
  calls.push_back("GS_Disconnect");
  // As the real library, it answers every call with the event, also without a connection.
  if (connected_) server_.Leave(this);
  connected_ = false;
  loggedIn_ = false;
  server_.Emit(this, gs::kDisconnected, "");
}

void FakeClient::GS_GetMOTD() {
  calls.push_back("GS_GetMOTD");
  server_.Emit(this, gs::kMotdStart, "");
  for (const std::string& line : server_.motd) server_.Emit(this, gs::kMotdLine, line);
  server_.Emit(this, gs::kMotdEnd, "");
}

void FakeClient::GS_GetUserList(const std::string& room) {
  calls.push_back("GS_GetUserList " + room);
  // For an unknown room only the start event goes out. Occupants who are no longer online are
  // skipped.
  server_.Emit(this, gs::kUserListStart, room);
  const auto it = server_.rooms.find(Folded(room));
  if (it == server_.rooms.end()) return;
  for (const std::string& occupant : it->second.occupants)
    if (FakeClient* c = server_.Online(occupant)) server_.Emit(this, UserEvent(gs::kUserListItem, c->nickname_));
}

void FakeClient::GS_GetAllRooms(const std::string& tag) {
  calls.push_back("GS_GetAllRooms " + tag);
  server_.Emit(this, gs::kRoomListStart, "");
  // Rooms come out in the order of their folded keys, each under its display name.
  for (const auto& [key, room] : server_.rooms) server_.Emit(this, gs::kRoomListItem, room.name);
  server_.Emit(this, gs::kRoomListEnd, "");
}

void FakeClient::GS_CreateRoom(const std::string& room, const std::string& capacity) {
  calls.push_back("GS_CreateRoom " + room + " " + capacity);
  // This refuses any existing room, plain or match, with the same event.
  if (server_.rooms.count(Folded(room))) return server_.Emit(this, gs::kMatchRoomExists, room);
  FakeServer::Room& created = server_.rooms[Folded(room)];
  created.name = room;
  // std::stoi throws on text that is not a number; "0" makes the room unlimited.
  created.capacity = std::stoi(capacity);
  created.owner = Folded(nickname_);
  server_.Enter(this, room);
}

void FakeClient::GS_JoinRoom(const std::string& room) {
  calls.push_back("GS_JoinRoom " + room);
  const auto it = server_.rooms.find(Folded(room));
  if (it == server_.rooms.end() || !server_.MayEnter(this, it->second)) return server_.Emit(this, gs::kCannotJoin, room);
  server_.Enter(this, room);
}

void FakeClient::GS_CreateMatchRoom(const std::string& room, const std::string& partner) {
  calls.push_back("GS_CreateMatchRoom " + room + " " + partner);
  // When the switch is off, the call is recorded and nothing at all is emitted.
  if (!server_.answersRoomCalls) return;
  if (server_.rooms.count(Folded(room))) return server_.Emit(this, gs::kMatchRoomExists, room);
  FakeServer::Room& created = server_.rooms[Folded(room)];
  created.name = room;
  created.capacity = 2;
  created.owner = Folded(nickname_);
  // Only the partner is listed; the owner gets in through the owner check, and capacity 2 leaves
  // room for just the two of them.
  created.members = {Folded(partner)};
  server_.Enter(this, room);
}

void FakeClient::GS_JoinMatchRoom(const std::string& room, const std::string& partner) {
  calls.push_back("GS_JoinMatchRoom " + room + " " + partner);
  if (!server_.answersRoomCalls) return;
  const auto it = server_.rooms.find(Folded(room));
  // The joiner must name the room's owner as its partner and must also pass MayEnter.
  if (it == server_.rooms.end() || it->second.owner != Folded(partner) || !server_.MayEnter(this, it->second))
    return server_.Emit(this, gs::kCannotJoin, room);
  server_.Enter(this, room);
}

void FakeClient::GS_PublicMessage(const std::string& text) {
  calls.push_back("GS_PublicMessage " + text);
  if (room_.empty()) return server_.Emit(this, gs::kChatNotDelivered, "");
  // The sender is an occupant too, so it also receives its own message.
  for (const std::string& occupant : server_.rooms[room_].occupants)
    if (FakeClient* c = server_.Online(occupant)) server_.Emit(c, UserEvent(gs::kPublicChat, nickname_, text));
}

void FakeClient::GS_PrivateGameCommand(const std::string& nickname, const std::string& text) {
  calls.push_back("GS_PrivateGameCommand " + nickname + " " + text);
  // Written as "sender>recipient text", and recorded even when the recipient is offline.
  server_.transcript.push_back(nickname_ + ">" + nickname + " " + text);
  if (FakeClient* c = server_.Online(nickname)) server_.Emit(c, UserEvent(gs::kPrivateCommand, nickname_, text));
  else server_.Emit(this, UserEvent(gs::kUserGone, nickname));
}

void FakeClient::GS_EnvelopedCommand(const std::string& nickname, const std::string& text, const Envelope& envelope) {
  std::string fields;
  // The fields are joined as "name=value" pairs separated by spaces, for example "seq=3 ack=2".
  for (const auto& [name, value] : envelope) fields += (fields.empty() ? "" : " ") + name + "=" + value;
  calls.push_back("GS_EnvelopedCommand " + nickname + " " + text + " | " + fields);
  // A command that the losing predicate drops is still recorded in calls, but it never reaches the
  // transcript or the recipient.
  if (server_.losing && server_.losing(nickname_, text)) return;
  FakeClient* c = server_.Online(nickname);
  if (c == nullptr) return server_.Emit(this, UserEvent(gs::kUserGone, nickname));
  // The envelope event reaches the recipient before the command. An empty text sends only the
  // envelope and leaves the transcript unchanged.
  if (!envelope.empty()) server_.Emit(c, UserEvent(gs::kCommandEnvelope, nickname_, fields));
  if (text.empty()) return;
  server_.transcript.push_back(nickname_ + ">" + nickname + " " + text);
  server_.Emit(c, UserEvent(gs::kPrivateCommand, nickname_, text));
}

}  // namespace meldora::testing
