/*
 * Builds test players that each drive a headless script runner against one shared fake world: a
 * fake game server, a fake web server and a single test loop. FakeWeb records every requested
 * address and posts the next queued answer, or none, to the loop. Player wires its own fake client
 * and network parts into a script runner and accepts only lines that finish as Done. TwoPlayers
 * logs both players into the lobby on construction, and StartMatch then has the first player
 * invite the second and runs the loop until it is idle.
 */
#include "network_fixture.h"

namespace meldora::testing {

void FakeWeb::Get(const std::string& url, const ProxySettings&, std::function<void(std::optional<std::string>)> done) {
  requests.push_back(url);
  std::optional<std::string> answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  // The answer is posted rather than given at once, so done runs only when the loop is driven and
  // never inside Get itself.
  loop_.Post([done = std::move(done), answer] { done(answer); });
}

namespace {

NetworkParts PartsFor(World& world, FakeClient& client, const std::string& nickname, int install, bool serverGiven,
                      std::string& savedNickname) {
  NetworkParts parts;
  parts.server = &client;
  parts.loop = &world.loop;
  parts.http = &world.web;
  // Each nickname and install pair gets its own password; ann with install 1 gives secret-ann-1.
  parts.accountPassword = [nickname, install] { return "secret-" + nickname + "-" + std::to_string(install); };
  parts.webServer = [] { return std::string("https://meldora.example.org"); };
  parts.proxy = [] { return ProxySettings{}; };
  // Writes into the Player's savedNickname, which is declared before parts_ and so already exists
  // when this lambda is built.
  parts.saveNickname = [&savedNickname](const std::string& name) { savedNickname = name; };
  parts.dataFolder = world.folders.data();
  parts.nickname = nickname;
  if (serverGiven) {
    parts.serverHost = world.server.host;
    parts.serverPort = world.server.port;
  }
  return parts;
}

}  // namespace

Player::Player(World& world, const std::string& nickname, std::uint64_t seed, int install, bool serverGiven)
    : client_(world.server.NewClient()),
      parts_(PartsFor(world, *client_, nickname, install, serverGiven, savedNickname)),
      runner_(out_, seed, &parts_) {
  Run("opponent script\noption delayMs=0 showTurns=0");
}

void Player::Run(const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const LineResult result = runner_.RunLine(line);
    ASSERT_EQ(result.status, LineStatus::Done) << "line '" << line << "': " << result.message << "\n" << out_.str();
  }
}

std::string Player::TakeOutput() {
  const std::string all = out_.str();
  // read_ marks how much was already returned; after 40 characters were taken and 10 more were
  // printed, this returns only the last 10.
  std::string fresh = all.substr(read_);
  read_ = all.size();
  return fresh;
}

TwoPlayers::TwoPlayers(const std::string& nameA, const std::string& nameB)
    : a(world, nameA, 11), b(world, nameB, 12) {
  a.Run("lobby login");
  b.Run("lobby login");
}

void TwoPlayers::StartMatch() {
  a.Run("lobby invite " + b.lobby().nickname);
  world.loop.RunUntilIdle();
}

int CardsOnTable(const GameState& s) {
  return s.stock.count + s.discardPile.count + s.opponentHand.count + s.humanHand.count + s.opponentMelds.count +
         s.humanMelds.count;
}

}  // namespace meldora::testing
