#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/input/input.h"
#include "core/players/autoplay.h"
#include "core/players/search/review.h"
#include "core/rules/game.h"
#include "line_log.h"
#include "network_lines.h"
#include "script_host.h"
#include "services/netplay/network_play.h"

namespace meldora {

// TimedOut: a wait did not see what it waited for in time.
enum class LineStatus { Done, BadInput, Quit, Stopped, TimedOut };

// What network play runs on: the driver makes the real server client, event
// loop and HTTP client; tests give a server in their own process.
struct NetworkParts {
  GameServerApi* server = nullptr;
  EventLoop* loop = nullptr;
  HttpClient* http = nullptr;
  std::function<std::string()> accountPassword;
  std::function<std::string()> webServer;
  std::function<ProxySettings()> proxy;
  std::function<void(const std::string&)> saveNickname;
  std::filesystem::path dataFolder;
  std::string nickname;    // --nick
  std::string serverHost;  // --server, else the address comes from the web server
  int serverPort = 0;
};

struct LineResult {
  LineStatus status = LineStatus::Done;
  std::string message;
};

// Runs the commands of a script on one game, the human seat played by the
// script's moves and the opponent seat by the computer or by `peer` lines.
class ScriptRunner {
 public:
  ScriptRunner(std::ostream& out, std::uint64_t seed, const NetworkParts* network = nullptr);
  ~ScriptRunner();

  LineResult RunLine(const std::string& line);
  Game& game() { return game_; }
  NetworkPlay* network() { return network_.get(); }
  // The end of the script: a connection still open is closed.
  void Finish();

 private:
  using Words = std::vector<std::string>;
  LineResult Dispatch(const Words& words, const std::string& line);
  LineResult Rules(const Words& words);
  LineResult Option(const Words& words);
  LineResult Opponent(const Words& words);
  LineResult Deal(const Words& words);
  LineResult Meld(const Words& words);
  LineResult Add(const Words& words);
  LineResult DiscardCard(const Words& words);
  LineResult DiscardRedThreeCard(const Words& words);
  LineResult Key(const Words& words);
  LineResult Peer(const Words& words);
  LineResult Answer(const Words& words);
  LineResult SaveTo(const Words& words);
  LineResult LoadFrom(const Words& words);
  LineResult HintLine(const Words& words);
  LineResult ReviewLines(const Words& words);
  void ClickAt(MouseButton button, const Card& card, Modifiers mods);

  // Network play and the waits (match_commands.cpp).
  LineResult NetworkCommand(const Words& words, const std::string& line);
  LineResult LobbyCommand(const Words& words);
  LineResult Chat(const std::string& line);
  LineResult Wait(const Words& words);
  LineResult RunFor(const Words& words);
  LineResult Autoplay(const Words& words);
  LineResult PlayUntil(const Words& words);
  LineResult NetStats(const Words& words);
  // Lets the event loop run, and the autoplayed seat move, until done holds;
  // TimedOut when the time ran out first.
  LineResult RunUntil(const std::function<bool()>& done, double seconds);
  bool AutoplayMayMove();
  LobbyFields Fields(int lobbyType, const std::string& privateRoom) const;

  LineLog log_;
  std::ostream out_;
  std::uint64_t seed_;
  ScriptHost host_;
  Random random_;
  Game game_;
  HandRecord record_;  // the human seat's decisions in this hand, for `review`
  // The rules as the script set them: a match ends with them ("LoadRules").
  RuleSettings scriptRules_;
  SeatAutoplay autoplay_;
  int autoplayLevel_ = -1;
  size_t waitedLines_ = 0;
  std::string stopped_;
  NetworkParts parts_;
  std::unique_ptr<NetworkLines> networkLines_;
  std::unique_ptr<NetworkPlay> network_;
};

}  // namespace meldora
