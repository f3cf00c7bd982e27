#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_server.h"
#include "script_runner.h"
#include "support/program_folders.h"
#include "test_loop.h"

namespace meldora::testing {

// The vendor's web server: answers by address, queued on the loop.
class FakeWeb : public HttpClient {
 public:
  explicit FakeWeb(TestLoop& loop) : loop_(loop) {}
  void Get(const std::string& url, const ProxySettings&,
           std::function<void(std::optional<std::string>)> done) override;

  // Answers to give, in turn, for any address; an empty deque answers with a failure.
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> requests;

 private:
  TestLoop& loop_;
};

// One game server, one web server and one wire for several players.
struct World {
  World() : server(loop), web(loop) {}
  testing_support::ProgramFolders folders{"meldora-net"};
  TestLoop loop;
  FakeServer server;
  FakeWeb web;
};

// A player's program: the headless driver with its own connection to the
// world's server. install tells installs apart: each has its own password.
class Player {
 public:
  // serverGiven: as with --server; else the web server names the game server.
  Player(World& world, const std::string& nickname, std::uint64_t seed = 1, int install = 0, bool serverGiven = true);

  // Runs script lines; each must be accepted.
  void Run(const std::string& lines);
  LineResult Try(const std::string& line) { return runner_.RunLine(line); }

  GameState& s() { return runner_.game().state; }
  Game& game() { return runner_.game(); }
  NetworkPlay& net() { return *runner_.network(); }
  Lobby& lobby() { return runner_.network()->lobby(); }
  FakeClient& client() { return *client_; }
  // An event as the library would deliver it: one without a user, and one
  // about a user or with a message from one.
  void Event(int code, const std::string& text) { client_->Deliver(PlainEvent(code, text)); }
  void UserEvent(int code, const std::string& sender, const std::string& message = {}) {
    client_->Deliver(meldora::UserEvent(code, sender, message));
  }

  // The output since the last call.
  std::string TakeOutput();
  bool Printed(const std::string& text) { return TakeOutput().find(text) != std::string::npos; }
  std::string savedNickname;

 private:
  std::ostringstream out_;
  std::unique_ptr<FakeClient> client_;
  NetworkParts parts_;
  ScriptRunner runner_;
  size_t read_ = 0;
};

// Two players logged in to the lobby, the inviting one first.
struct TwoPlayers {
  explicit TwoPlayers(const std::string& a = "ann", const std::string& b = "bob");
  // a invites b, who accepts: both in the match.
  void StartMatch();
  World world;
  Player a;
  Player b;
};

int CardsOnTable(const GameState& s);

}  // namespace meldora::testing
