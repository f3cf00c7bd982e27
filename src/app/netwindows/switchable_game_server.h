#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/protocol/game_server.h"

namespace meldora {

// The game server as network play holds it, while the library behind it can
// be made anew: the player may change how it connects ("Allow Unencrypted")
// between two logins. Events of a library made before are never delivered.
class SwitchableGameServer : public GameServerApi {
 public:
  using Maker = std::function<std::unique_ptr<GameServerApi>()>;
  explicit SwitchableGameServer(Maker make) : make_(std::move(make)) { Renew(); }

  // Only while nothing is connected: a connection of the old library ends.
  void Renew() {
    library_ = make_();
    library_->SetEventSink([this](const GameServerEvent& event) {
      if (sink_) sink_(event);
    });
  }

  void SetEventSink(EventSink sink) override { sink_ = std::move(sink); }
  int GS_Connect(const std::string& host, int port) override { return library_->GS_Connect(host, port); }
  void GS_Login(const std::string& nickname, const std::string& password, const std::string& clientTag) override {
    library_->GS_Login(nickname, password, clientTag);
  }
  void GS_Register(const std::string& nickname, const std::string& password, const std::string& clientTag) override {
    library_->GS_Register(nickname, password, clientTag);
  }
  void GS_Disconnect() override { library_->GS_Disconnect(); }
  void GS_GetMOTD() override { library_->GS_GetMOTD(); }
  void GS_GetUserList(const std::string& room) override { library_->GS_GetUserList(room); }
  void GS_GetAllRooms(const std::string& gameTag) override { library_->GS_GetAllRooms(gameTag); }
  void GS_CreateRoom(const std::string& room, const std::string& capacity) override {
    library_->GS_CreateRoom(room, capacity);
  }
  void GS_JoinRoom(const std::string& room) override { library_->GS_JoinRoom(room); }
  void GS_CreateMatchRoom(const std::string& room, const std::string& partner) override {
    library_->GS_CreateMatchRoom(room, partner);
  }
  void GS_JoinMatchRoom(const std::string& room, const std::string& partner) override {
    library_->GS_JoinMatchRoom(room, partner);
  }
  void GS_PublicMessage(const std::string& text) override { library_->GS_PublicMessage(text); }
  void GS_PrivateGameCommand(const std::string& nickname, const std::string& text) override {
    library_->GS_PrivateGameCommand(nickname, text);
  }
  void GS_EnvelopedCommand(const std::string& nickname, const std::string& text, const Envelope& envelope) override {
    library_->GS_EnvelopedCommand(nickname, text, envelope);
  }
  void GS_WatchPeer(const std::string& nickname) override { library_->GS_WatchPeer(nickname); }

 private:
  Maker make_;
  EventSink sink_;
  std::unique_ptr<GameServerApi> library_;
};

}  // namespace meldora
