#pragma once

#include <memory>
#include <string>

#include "core/protocol/game_server.h"
#include "services/xmpp/game_server_options.h"

class QObject;

namespace meldora {

// The game-server client library over XMPP: libstrophe runs on a worker
// thread of its own, and events reach the sink as queued calls on the thread
// that made this object, so that thread needs a running Qt event loop (the
// window's, or a QCoreApplication's in the driver). Destroying the object
// closes the connection; events still on their way are dropped.
class GameServer final : public GameServerApi {
 public:
  explicit GameServer(GameServerOptions options = {});
  ~GameServer() override;
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  void SetEventSink(EventSink sink) override;
  // Looks the server up and tries its port (for a few seconds at most) before it returns.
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
  void GS_WatchPeer(const std::string& nickname) override;

 private:
  class Worker;
  void Deliver(GameServerEvent event);  // from any thread
  bool NicknameFits(const std::string& nickname);

  std::unique_ptr<QObject> relay_;  // lives on the owner's thread
  EventSink sink_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace meldora
