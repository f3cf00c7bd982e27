#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace meldora {

// Event codes of the game-server client library. An event's text holds
// fields separated by single blanks and ends with a carriage return.
namespace gs {
enum Event : int {
  kDisconnected = 1991,
  kError = 1992,           // a readable text
  kLoginAccepted = 2150,
  kUnknownUser = 4150,
  kAlreadyLoggedIn = 4152,
  kBanned = 4153,
  kNewerClientRequired = 4210,
  kNewerClientDownload = 4220,  // third field: the download address
  kUnknownClientVersion = 4230,
  kNameInUse = 4060,
  kNameTooLong = 4061,
  kRegisterLoggedIn = 4064,
  kRoomListStart = 2050,
  kRoomListItem = 2051,    // the room's name
  kRoomListEnd = 2052,
  kEnteredRoom = 2070,     // the room's name
  kEnteredRoomAgain = 2074,
  kCannotJoin = 4072,      // the room's name
  kCannotCloseRoom = 4073,
  kMatchRoomExists = 4075,
  kUserListStart = 2100,
  kUserListItem = 2101,    // nickname first
  kUserEntered = 2071,     // nickname
  kUserLeft = 2072,        // nickname first
  kUserGone = 2400,        // nickname
  kPublicChat = 2040,      // sender, text
  kMotdStart = 2110,
  kMotdLine = 2111,
  kMotdEnd = 2112,
  kPrivateCommand = 2121,  // sender, text
  kCommandEnvelope = 2122,   // sender, then the envelope's fields as name=value
  kPeerNotAnswering = 2401,  // nickname: its program has not answered for the set time
  kChatNotDelivered = 4040,
};
}  // namespace gs

inline constexpr std::size_t kLongestNickname = 16;

// A name the lobby's nickname rule can give: 2 to 16 characters, none of them
// a blank, a control character or a byte of 128 or more. Only such names
// take part in the game: the event texts separate fields by blanks, and a
// name that differs from a player's by a blank or an invisible character
// would pass for that player on the screen.
inline bool IsValidNickname(std::string_view name) {
  if (name.size() < 2 || name.size() > kLongestNickname) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7F) return false;
  }
  return true;
}

// Why a name that IsValidNickname refuses cannot log in.
inline constexpr std::string_view kInvalidNicknameText =
    "This nickname cannot be used: it needs 2 to 16 characters, and no blanks or control characters.";

// One event of the library. `text` is what the event has always said:
// fields separated by single blanks, ended by a carriage return. Who sent a
// message, or whom a user event is about, comes apart in `sender`, as the
// server vouches for it (the account's name, never read from any text), so
// that no reader has to split it off the text: a name holding a blank would
// read there as another player's.
struct GameServerEvent {
  int code = 0;
  std::string text;
  // 2040, 2121 and 2122: the sender; 2071, 2072, 2101, 2400 and 2401: the user; else empty.
  std::string sender;
  // 2040 and 2121: the message as sent; 2122: the envelope's name=value fields, separated by blanks.
  std::string message;
  // 4072: the server's reason when it gave one ("conflict": the room nick is taken).
  std::string condition;
};

// An event without a user: the text is the fields, "\r" added.
inline GameServerEvent PlainEvent(int code, const std::string& fields) { return {code, fields + "\r", {}, {}, {}}; }

// An event about a user, or a message from one ("sender message\r").
inline GameServerEvent UserEvent(int code, const std::string& sender, const std::string& message = {}) {
  const bool withMessage = code == gs::kPublicChat || code == gs::kPrivateCommand || code == gs::kCommandEnvelope;
  return {code, sender + (withMessage ? " " + message : std::string()) + "\r", sender, withMessage ? message : "", {}};
}

// The calls of the game-server client library. Every call returns at once;
// outcomes arrive later as events, delivered on the thread that owns the
// library object through its event loop — never from inside a call.
// Texts are 8-bit: every byte travels as itself, 0xFE and 0xFF included.
class GameServerApi {
 public:
  using EventSink = std::function<void(const GameServerEvent& event)>;

  virtual ~GameServerApi() = default;
  virtual void SetEventSink(EventSink sink) = 0;

  // Negative when the server cannot be reached; events follow otherwise.
  virtual int GS_Connect(const std::string& host, int port) = 0;
  virtual void GS_Login(const std::string& nickname, const std::string& password,
                        const std::string& clientTag) = 0;
  virtual void GS_Register(const std::string& nickname, const std::string& password,
                           const std::string& clientTag) = 0;
  virtual void GS_Disconnect() = 0;
  virtual void GS_GetMOTD() = 0;
  virtual void GS_GetUserList(const std::string& room) = 0;
  virtual void GS_GetAllRooms(const std::string& gameTag) = 0;
  // capacity "2" makes a match room, "0" a lobby room.
  virtual void GS_CreateRoom(const std::string& room, const std::string& capacity) = 0;
  virtual void GS_JoinRoom(const std::string& room) = 0;
  // A match room that only the two players may enter: made by this player,
  // who owns it, with the partner as its one member. 2070 once it is ready,
  // 4075 when a room of that name exists.
  virtual void GS_CreateMatchRoom(const std::string& room, const std::string& partner) = 0;
  // Enters a match room only when the partner owns it and nobody else has a
  // say in it; 4072 otherwise, as for a room that is not there.
  virtual void GS_JoinMatchRoom(const std::string& room, const std::string& partner) = 0;
  virtual void GS_PublicMessage(const std::string& text) = 0;
  virtual void GS_PrivateGameCommand(const std::string& nickname, const std::string& text) = 0;

  // Our own additions. A private command may carry an envelope beside its
  // text, which a program that does not know it never sees: names are
  // lower-case letters, values letters and digits. The envelope arrives as
  // event 2122 just before the 2121 of the text; an empty text sends the
  // envelope alone.
  using Envelope = std::map<std::string, std::string>;
  virtual void GS_EnvelopedCommand(const std::string& nickname, const std::string& text,
                                   const Envelope& envelope) = 0;
  // Pings the program of nickname while it is watched; when it has not
  // answered for the set time, or its connection is gone, event 2401 names
  // it once. An empty nickname ends the watch, as the end of the connection does.
  virtual void GS_WatchPeer(const std::string& nickname) = 0;
};

}  // namespace meldora
