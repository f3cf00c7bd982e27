#pragma once

// Players of the lobby and the match through the real game-server client and
// a real prosody (scripts/server on a free port with its own data folder, one
// per test): the drivers of two or more players in this process, their events
// running on this thread's Qt event loop as in the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "network_harness.h"
#include "script_runner.h"
#include "services/http/qt_event_loop.h"
#include "services/xmpp/xmpp_game_server.h"
#include "support/program_folders.h"

namespace meldora::testing_support {

namespace fs = std::filesystem;

// No web server: the tests name the game server.
class NoWeb : public HttpClient {
 public:
  void Get(const std::string&, const ProxySettings&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
};

// One player's program; install tells installs apart, each with its own password.
class Player {
 public:
  Player(const PrivateGameServer& server, const std::string& nickname, std::uint64_t seed, const fs::path& data,
         int install = 0)
      : parts_(Parts(server, nickname, install, data)), runner_(out_, seed, &parts_) {
    Run("opponent script\noption delayMs=0 showTurns=0");
  }

  void Run(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
      const LineResult result = runner_.RunLine(line);
      ASSERT_EQ(result.status, LineStatus::Done) << "line '" << line << "': " << result.message << "\n" << out_.str();
    }
  }
  LineResult Try(const std::string& line) { return runner_.RunLine(line); }
  std::string TakeOutput() {
    std::string fresh = out_.str().substr(read_);
    read_ = out_.str().size();
    return fresh;
  }
  bool Printed(const std::string& text) { return out_.str().find(text) != std::string::npos; }

  GameState& s() { return runner_.game().state; }
  NetworkPlay& net() { return *runner_.network(); }
  Lobby& lobby() { return net().lobby(); }
  GameServer& server() { return server_; }

 private:
  NetworkParts Parts(const PrivateGameServer& server, const std::string& nickname, int install, const fs::path& data) {
    NetworkParts parts;
    parts.server = &server_;
    parts.loop = &loop_;
    parts.http = &web_;
    parts.accountPassword = [nickname, install] { return "pw-" + nickname + "-" + std::to_string(install); };
    parts.webServer = [] { return std::string("https://meldora.example.org"); };
    parts.proxy = [] { return ProxySettings{}; };
    parts.saveNickname = [](const std::string&) {};
    parts.dataFolder = data;
    parts.nickname = nickname;
    parts.serverHost = server.domain();
    parts.serverPort = server.port();
    return parts;
  }

  GameServer server_;
  QtEventLoop loop_;
  NoWeb web_;
  std::ostringstream out_;
  size_t read_ = 0;
  NetworkParts parts_;
  ScriptRunner runner_;
};

struct Table : ::testing::Test {
  ProgramFolders folders{"meldora-match"};
  PrivateGameServer server;
  std::unique_ptr<Player> Join(const std::string& nickname, std::uint64_t seed, int install = 0) {
    auto player = std::make_unique<Player>(server, nickname, seed, folders.data(), install);
    player->Run("lobby login");
    return player;
  }
};

}  // namespace meldora::testing_support
