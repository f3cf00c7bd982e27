// The servers of one game service: the list as "Network\Server" and the web
// server give it, and which of them a login goes to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "services/netplay/server_rotation.h"
#include "services/netplay/web_server.h"

namespace meldora::testing {
namespace {

std::string Joined(const std::vector<ServerAddress>& servers) {
  std::string text;
  for (const ServerAddress& s : servers) text += (text.empty() ? "" : " ") + s.host + "|" + std::to_string(s.port);
  return text;
}

TEST(ServerList, ItemsNameHostAndPortTheDefaultPortWhereTheyNameNone) {
  const struct {
    std::string list;
    std::string servers;
  } cases[] = {
      {"game.example", "game.example|4444"},  // the single address, as it always was
      {"game.example:5222", "game.example|5222"},
      {"a.example, b.example:5000 ,c.example", "a.example|4444 b.example|5000 c.example|4444"},
      {"localhost:14444,localhost", "localhost|14444 localhost|4444"},
      {"::1", "::1|4444"},  // an IPv6 address alone keeps its colons
      {"[::1]:5000,[fe80::1]", "::1|5000 fe80::1|4444"},
      {",, a.example ,", "a.example|4444"},
      {"a.example:0,b.example:99999,c.example:x,[::1,d.example", "d.example|4444"},  // no port, no item
      {"", ""},
      {" , ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(ServerAddresses(c.list, 4444)), c.servers) << c.list;
}

// A cluster of three nodes, some of them down; every connection tried is noted.
struct Nodes {
  std::set<int> down;
  std::vector<int> tried;
  ServerRotation rotation;
  static constexpr const char* kList = "localhost:1,localhost:2,localhost:3";

  int Login() {
    int reached = 0;
    rotation.Connect(kList, 4444, [this, &reached](const ServerAddress& server) {
      tried.push_back(server.port);
      if (down.contains(server.port)) return false;
      reached = server.port;
      return true;
    });
    return reached;
  }
};

TEST(ServerList, ALoginStaysWithTheServerThatTookTheLastOne) {
  Nodes nodes;
  EXPECT_EQ(nodes.Login(), 1);
  EXPECT_EQ(nodes.Login(), 1);
  nodes.down = {1};
  EXPECT_EQ(nodes.Login(), 2);  // a dead server is passed over
  nodes.down.clear();
  EXPECT_EQ(nodes.Login(), 2);  // and the live one kept when the dead one is back
  EXPECT_EQ(nodes.tried, (std::vector<int>{1, 1, 1, 2, 2}));
}

TEST(ServerList, AfterAFailedOrLostConnectionTheNextServerIsTriedFirstAndTheListWraps) {
  Nodes nodes;
  EXPECT_EQ(nodes.Login(), 1);
  nodes.rotation.Failed();  // lost while the server still takes connections
  EXPECT_EQ(nodes.Login(), 2);
  nodes.rotation.Failed();
  nodes.down = {3};
  EXPECT_EQ(nodes.Login(), 1);
  nodes.rotation.Failed();
  EXPECT_EQ(nodes.Login(), 2);
  EXPECT_EQ(nodes.tried, (std::vector<int>{1, 2, 3, 1, 2}));

  nodes.down = {1, 2, 3};
  nodes.tried.clear();
  EXPECT_EQ(nodes.Login(), 0);  // each tried once, then the login fails
  EXPECT_EQ(nodes.tried, (std::vector<int>{2, 3, 1}));
}

TEST(ServerList, AnotherListBeginsAtItsFirstServer) {
  ServerRotation rotation;
  std::vector<std::string> tried;
  const auto note = [&tried](const ServerAddress& server) {
    tried.push_back(server.host);
    return true;
  };
  rotation.Connect("a.example,b.example", 4444, note);
  rotation.Failed();
  rotation.Connect("a.example,b.example", 4444, note);
  rotation.Connect("c.example,d.example", 4444, note);
  rotation.Connect("", 4444, note);  // nothing to try
  EXPECT_EQ(tried, (std::vector<std::string>{"a.example", "b.example", "c.example"}));
}

}  // namespace
}  // namespace meldora::testing
