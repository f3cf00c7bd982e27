#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/game_server.h"
#include "test_loop.h"

namespace meldora::testing {

class FakeClient;

// A game server in the test's process: accounts, rooms and messages with the
// events of the client library, every event queued on the test loop as the
// real library queues its events to the owner's thread. The server stamps
// the sender of every message, as a real one does.
class FakeServer {
 public:
  explicit FakeServer(TestLoop& loop) : loop_(loop) {}

  std::unique_ptr<FakeClient> NewClient();

  // Connections fail while the server is down.
  bool reachable = true;
  // Off: the calls that make or enter rooms get no answer (a server taking
  // its time); the test delivers the events itself.
  bool answersRoomCalls = true;
  std::string host = "game.example";
  int port = 4444;
  std::vector<std::string> motd = {"Welcome to the Meldora test server."};

  // Known accounts (nickname folded to lower case) and their passwords.
  std::map<std::string, std::string> accounts;
  // Room names as created, by folded name, with their occupants.
  struct Room {
    std::string name;
    int capacity = 0;
    std::set<std::string> occupants;  // folded nicknames
    std::string owner;                // folded nickname of its maker
    std::set<std::string> members;    // a match room's: only they and the owner may enter
  };
  std::map<std::string, Room> rooms;
  // Every private message as "from>to text", in the order sent.
  std::vector<std::string> transcript;
  // The commands for which this holds (sender, text) vanish, as with a
  // server that died with them on their way.
  std::function<bool(const std::string& sender, const std::string& text)> losing;

 private:
  friend class FakeClient;
  void Emit(FakeClient* to, int code, const std::string& text);
  void Emit(FakeClient* to, GameServerEvent event);
  bool MayEnter(const FakeClient* client, const Room& room) const;
  FakeClient* Online(const std::string& nickname);
  void Enter(FakeClient* client, const std::string& room);
  void Leave(FakeClient* client);
  void LogIn(FakeClient* client, const std::string& nickname);

  TestLoop& loop_;
  std::vector<FakeClient*> clients_;
};

class FakeClient : public GameServerApi {
 public:
  explicit FakeClient(FakeServer& server) : server_(server) {}
  ~FakeClient() override;

  void SetEventSink(EventSink sink) override { sink_ = std::move(sink); }
  int GS_Connect(const std::string& host, int port) override;
  void GS_Login(const std::string& nickname, const std::string& password, const std::string& clientTag) override;
  void GS_Register(const std::string& nickname, const std::string& password, const std::string& clientTag) override;
  void GS_Disconnect() override;
  void GS_GetMOTD() override;
  void GS_GetUserList(const std::string& room) override;
  void GS_GetAllRooms(const std::string& gameTag) override;
  void GS_CreateRoom(const std::string& room, const std::string& capacity) override;
  void GS_JoinRoom(const std::string& room) override;
  void GS_CreateMatchRoom(const std::string& room, const std::string& partner) override;
  void GS_JoinMatchRoom(const std::string& room, const std::string& partner) override;
  void GS_PublicMessage(const std::string& text) override;
  void GS_PrivateGameCommand(const std::string& nickname, const std::string& text) override;
  void GS_EnvelopedCommand(const std::string& nickname, const std::string& text, const Envelope& envelope) override;
  void GS_WatchPeer(const std::string& nickname) override { watched = nickname; }

  // An event delivered now, as the loop delivers the library's events.
  void Deliver(const GameServerEvent& event) {
    if (sink_) sink_(event);
  }

  // What the test reads.
  const std::string& nickname() const { return nickname_; }
  const std::string& room() const { return room_; }
  bool connected() const { return connected_; }
  int connectCalls = 0;
  // The program being pinged, empty while none is.
  std::string watched;
  // Every call made, by name, for tests that check what a step asked for.
  std::vector<std::string> calls;

 private:
  friend class FakeServer;
  FakeServer& server_;
  EventSink sink_;
  bool connected_ = false;
  bool loggedIn_ = false;
  std::string nickname_;
  std::string room_;  // folded
};

std::string Folded(const std::string& text);

}  // namespace meldora::testing
