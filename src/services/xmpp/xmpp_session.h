#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <strophe.h>

#include "core/protocol/game_server.h"
#include "services/xmpp/game_server_options.h"
#include "store/secret_buffer.h"

namespace meldora::xmpp {

// Where GS_Connect found the game server: the name the player gave (the
// account domain) and the numeric address that answered, so that the
// connection goes where the probe went.
struct ServerAddress {
  std::string host;
  std::string address;
  int port = 0;
  bool loopback = false;
};

class Element;  // a stanza being built

// Hands an event to the owner's thread; callable from the worker thread.
using EventPoster = std::function<void(GameServerEvent event)>;

// The library's connection to the game server, over libstrophe. Lives on the
// worker thread: every member runs there, and every outcome leaves through
// the poster.
class Session {
 public:
  Session(GameServerOptions options, EventPoster post);
  ~Session();  // closes the connection without events
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The calls, as GameServer forwards them.
  void SetServer(ServerAddress server);
  void Login(const std::string& nickname, const std::string& password);
  void Register(const std::string& nickname, const std::string& password);
  void Disconnect();
  void GetMotd();
  void GetUserList(const std::string& room);
  void GetAllRooms();
  void CreateRoom(const std::string& room, int capacity);
  void JoinRoom(const std::string& room);
  void CreateMatchRoom(const std::string& room, const std::string& partner);
  void JoinMatchRoom(const std::string& room, const std::string& partner);
  void PublicMessage(const std::string& text);
  void PrivateCommand(const std::string& nickname, const std::string& text,
                      const GameServerApi::Envelope& envelope = {});
  void WatchPeer(const std::string& nickname);

  // The worker's loop: what to wait for, then Run when it came (or the time passed).
  int socket() const;  // -1: nothing to wait for on the network
  bool wantsWrite() const;
  int waitMs() const;  // -1: no timer runs
  void Run();

 private:
  enum class Phase { kIdle, kRegistering, kLoggingIn, kOnline };
  enum class Purpose { kEnter, kJoin, kCreate };
  struct Occupant {
    std::string nick;
    std::string account;      // the name of the account behind it, when the room shows one of this server
    std::string name;         // the player's name; empty when the room nick is not the account's
    std::string affiliation;  // "owner", "admin", "member" or "none"
  };
  struct Room {
    std::string name;  // as the caller spelled it
    std::string jid;
    Purpose purpose = Purpose::kJoin;
    int capacity = 0;  // rooms this client made: the most occupants, 0 for any number
    std::string partner;  // a match room's other player: its one member, or the owner it must have
    std::string ownNick;  // the room nick asked for, as it travels
    bool nickRetried = false;
    bool owned = false;
    std::vector<Occupant> occupants;  // others, in the order they came
  };
  using Reply = std::function<void(xmpp_stanza_t* stanza)>;

  friend struct Callbacks;  // libstrophe's entry points

  void Emit(int code, const std::string& text);
  void EmitUser(int code, const std::string& sender, const std::string& message = {});
  void Post(GameServerEvent event);
  void NotConnected();

  // Connections.
  bool RequiresVerifiedTls() const;
  bool Begin(const std::string& nickname, const std::string& password, int alreadyConnected);
  bool Open(const std::string& jid, bool forRegistration);
  void StartLogin();
  void Connected();
  void Closed(int error, const std::string& streamError);
  std::string FailureText(int error, const std::string& streamError) const;
  void LogClose(int error, const std::string& streamError) const;
  void ReceivedWhileLoggingIn(std::string_view xml);
  void Reset();
  Element Tag(const char* name, const char* ns = nullptr) const;
  void Send(const Element& stanza);
  // Registers the handler of the reply from `to`, the request's addressee; the id for the request.
  std::string ExpectReply(const std::string& to, Reply reply);
  void Request(const std::string& to, const std::string& type, const Element& payload, Reply reply);
  // False when the stanza with the id of a request is not its answer: the request waits on.
  bool Answered(xmpp_stanza_t* answer);

  // Registration on its own stream.
  void Features(xmpp_stanza_t* features);
  void StartTls(xmpp_stanza_t* answer);
  void SendRegistration();

  // After login.
  void LoggedIn();
  void Received(xmpp_stanza_t* stanza);
  void Iq(xmpp_stanza_t* stanza);
  void Message(xmpp_stanza_t* stanza);
  void Bounced(xmpp_stanza_t* stanza, const std::string& account);
  void RoomMessage(xmpp_stanza_t* stanza, const std::string& occupantNick, const std::string& type);
  void MessageOfTheDay(xmpp_stanza_t* stanza);
  void EmitMotd();

  // The opponent's program: pings while it is watched.
  void LookAtPeer();
  void PingPeer();
  void PeerSilent();

  // Rooms.
  std::string RoomJid(const std::string& room) const;
  bool IsCurrentRoom(const std::string& jid) const;
  bool IsRoomBeingEntered(const std::string& jid) const;
  void WhenRoomExists(const std::string& room, std::function<void(bool exists)> then);
  void Enter(const std::string& room, Purpose purpose, int capacity, const std::string& partner = {});
  void AskToEnter(const Room& room);
  void LeaveRoom(const Room& room);
  void MoveIn();
  void Presence(xmpp_stanza_t* stanza);
  void Refused(bool entering, xmpp_stanza_t* stanza);
  void Admitted(bool created);
  void Configure();
  void AdmitPartner();
  void GiveUpEntering();
  bool PartnerOwns(const Room& room) const;
  bool Full(const Room& room) const;
  std::string OccupantName(const std::string& nick, const std::string& account) const;
  void OccupantPresence(Room& room, const std::string& nick, xmpp_stanza_t* mucUser, bool unavailable);

  GameServerOptions options_;
  EventPoster post_;
  xmpp_log_t log_{};
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  std::vector<xmpp_conn_t*> retired_;  // closed connections, released outside their callbacks
  std::vector<std::function<void()>> later_;  // work that may not run inside a callback
  int socket_ = -1;
  bool quiet_ = false;  // shutting down: no events

  std::optional<ServerAddress> server_;
  Phase phase_ = Phase::kIdle;
  std::string nickname_;
  SecretBuffer password_;  // only while registering and logging in
  bool wipeStack_ = false;  // the password was at work: the stack is wiped after this run
  bool closing_ = false;  // GS_Disconnect asked for the close
  bool notAuthorized_ = false;
  enum class Registration { kPending, kDone, kNameInUse, kFailed } registration_ = Registration::kPending;
  std::string failure_;  // the first readable reason why the connection ended
  std::string libraryError_;  // libstrophe's last complaint

  unsigned long nextId_ = 0;
  struct PendingReply {
    std::string from;  // the request's addressee
    Reply reply;
  };
  std::map<std::string, PendingReply> replies_;
  std::optional<Room> room_;      // the player's room
  std::optional<Room> entering_;  // the room the player is on the way into
  std::vector<std::string> motd_;
  bool motdSettled_ = false;
  bool motdWanted_ = false;
  // The commands sent lately, by stanza id: the name they went to. Only a
  // bounce of one of them from that account says the player is gone.
  std::map<unsigned long, std::string> sentCommands_;

  using Clock = std::chrono::steady_clock;
  struct PeerWatch {
    std::string nickname;
    std::string jid;  // its program's connection
    Clock::time_point lastAnswer, nextPing, lastLook;
  };
  std::optional<PeerWatch> watch_;
};

}  // namespace meldora::xmpp
