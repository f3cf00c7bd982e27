#pragma once

#include <string>
#include <string_view>

#include "network_harness.h"

namespace meldora::testing_support {

// A stranger on the game server: an XMPP client of its own that speaks the
// game's wire as docs/server.md tells it (and shares no code with the
// game's library), sending whatever it likes. Its account may be any name
// the server takes, "bob\20" (XEP-0106 for "bob ") included.
class Adversary {
 public:
  // Logs in with a fresh account of that localpart, as the server spells it.
  Adversary(const PrivateGameServer& server, const std::string& localpart);

  // A game command or invitation message to a player, as the game sends one.
  void Command(const std::string& player, std::string_view bytes, const std::string& spelledNick = {});
  // An error stanza to a player's connection, as a bounce would look.
  void Error(const std::string& player, const std::string& id);
  // Comes into a room under a room nick; false when the room refuses.
  bool EnterRoom(const std::string& room, const std::string& nick);
  // Makes a room of that name first and stays in it as its owner.
  void MakeRoom(const std::string& room, const std::string& nick);
  void SayInRoom(const std::string& room, const std::string& text);
  // Sends an occupant out of a room it owns; false when the room refuses.
  bool Kick(const std::string& room, const std::string& nick);
  // Waits until the player's library has answered a ping sent after
  // everything before it, then lets the player's events run.
  void Sync(const std::string& player);

  // The first stanza received that holds every part; empty after the time is up.
  std::string WaitFor(const std::vector<std::string>& parts) { return client_.WaitForStanza(parts); }

  // The wire's forms, written from the mapping: a name as a localpart, and
  // 8-bit text as XML character data.
  static std::string Localpart(std::string_view name);
  static std::string XmlText(std::string_view bytes);

 private:
  std::string Room(const std::string& room) const;
  std::string Player(const std::string& player) const;
  std::string NextId();

  std::string domain_;
  RawClient client_;
  int ids_ = 0;
};

}  // namespace meldora::testing_support
