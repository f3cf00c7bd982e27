// The vendor's web server through Qt Network, directly and through a proxy
// with its credentials; the proxy settings with their password as a secret.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include "services/http/network_settings.h"
#include "services/http/qt_http_client.h"
#include "services/netplay/web_server.h"
#include "store/secret_store.h"
#include "store/settings_store.h"
#include "support/program_folders.h"

namespace meldora::testing_support {
namespace {

// A server on 127.0.0.1 that answers every request with what answer() gives
// for its head, and keeps the heads it saw.
class LocalHttp {
 public:
  // Listens on the loopback address with port 0, so the system picks a free port for each test.
  // Every accepted socket feeds one buffer, received_, until a blank line (CRLF CRLF) ends a
  // request head. The head goes into heads without that blank line, the 4 bytes of the separator
  // are erased, and answer_'s reply is written back. Anything after the head, such as a body,
  // stays in received_ and is never answered.
  explicit LocalHttp(std::function<std::string(const std::string& head)> answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        received_ += socket->readAll().toStdString();
        const size_t end = received_.find("\r\n\r\n");
        if (end == std::string::npos) return;
        const std::string head = received_.substr(0, end);
        received_.erase(0, end + 4);
        heads.push_back(head);
        socket->write(QByteArray::fromStdString(answer_(head)));
      });
      // Frees each accepted socket once its client closes the connection, so sockets do not pile
      // up while a test runs.
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
  }
  // Gives the port the system chose in listen; the tests build their URLs from it.
  int port() const { return server_.serverPort(); }
  std::vector<std::string> heads;

 private:
  QTcpServer server_;
  std::function<std::string(const std::string&)> answer_;
  std::string received_;
};

// Content-Length is the body's byte count, so the client knows where the body ends without the
// connection closing. For example, Ok("abc") sends "Content-Length: 3".
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

// The callback fills result, and the Qt event loop runs (waiting for events) until it does. The
// outer optional is engaged once the client has answered. The inner one holds the body, or is
// empty when the client reports a failure. A test can therefore tell "no answer yet" apart from
// "failed".
std::optional<std::optional<std::string>> Fetch(QtHttpClient& http, const std::string& url, const ProxySettings& proxy) {
  std::optional<std::optional<std::string>> result;
  http.Get(url, proxy, [&result](std::optional<std::string> body) { result = std::move(body); });
  QTimer limit;
  limit.start(15000);
  while (!result && limit.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return result;
}

TEST(WebServer, TheServerListComesOverHttp) {
  LocalHttp web([](const std::string&) { return Ok("server=games.example\nport=5222\n"); });
  QtHttpClient http;
  // The base has no trailing slash; WebAddress adds the list path, which the head check below
  // shows is /lobby/gameserver.txt.
  const std::string base = "http://127.0.0.1:" + std::to_string(web.port());
  // An empty ProxySettings means the request goes straight to the server.
  const auto body = Fetch(http, WebAddress(base, kGameServerListPath), {});
  ASSERT_TRUE(body && *body);
  EXPECT_EQ(ParseServerList(**body).host, "games.example");
  ASSERT_EQ(web.heads.size(), 1u);
  // rfind with start position 0 can only match at the front, so comparing its result with 0 tests
  // that the head starts with this request line.
  EXPECT_EQ(web.heads[0].rfind("GET /lobby/gameserver.txt HTTP/1.1", 0), 0u) << web.heads[0];
}

TEST(WebServer, ThroughTheProxyWithItsCredentials) {
  // Asks for credentials first, as proxies do; "user:secret" in Basic form is dXNlcjpzZWNyZXQ=.
  LocalHttp proxy([](const std::string& head) {
    // Any head without this exact header gets a 407, so the client must send the request again
    // with the proxy's user and password before it sees a body.
    if (head.find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=") == std::string::npos)
      return std::string("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                         "Content-Length: 0\r\n\r\n");
    return Ok("server=behind.proxy\n");
  });
  QtHttpClient http;
  // Through a proxy the request line carries the whole URL, so the host name is only sent as text
  // to the proxy at 127.0.0.1. The escaped space (%20) must reach the proxy unchanged.
  const auto body = Fetch(http, "http://meldora.test/lobby/game%20server.txt",
                          {"127.0.0.1", proxy.port(), "user", "secret"});
  ASSERT_TRUE(body && *body);
  EXPECT_EQ(ParseServerList(**body).host, "behind.proxy");
  ASSERT_FALSE(proxy.heads.empty());
  // back() is the request that carried the credentials; an earlier head may be the one answered
  // with 407.
  EXPECT_EQ(proxy.heads.back().rfind("GET http://meldora.test/lobby/game%20server.txt HTTP/1.1", 0), 0u);
}

TEST(WebServer, NoAnswerIsAFailure) {
  // Listening and then closing yields a port on which nothing listens, so the connection is
  // refused rather than left hanging.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const int port = closed.serverPort();
  closed.close();
  QtHttpClient http;
  const auto body = Fetch(http, "http://127.0.0.1:" + std::to_string(port) + "/lobby/gameserver.txt", {});
  // The callback must still run, and it must run with an empty body: a refused connection is
  // reported as a failure, not left unanswered.
  ASSERT_TRUE(body);
  EXPECT_FALSE(*body);
}

// An old plain password under Network\ProxyPass is read, written into the secret store and deleted
// from the settings in the same load. The port arrives as the text "3128" and is read back as the
// number 3128.
TEST(ProxySettings, AnOldPasswordMovesToTheSecretsOnce) {
  ProgramFolders folders("meldora-proxy");
  SettingsStore store = MakeSettingsStore();
  store.WriteValue("Network\\ProxyServer", std::string_view("proxy.example"));
  store.WriteValue("Network\\ProxyPort", std::string_view("3128"));
  store.WriteValue("Network\\ProxyUser", std::string_view("user"));
  store.WriteValue("Network\\ProxyPass", std::string_view("old secret"));
  MemorySecretStore secrets;
  const ProxySettings proxy = LoadProxySettings(store, secrets);
  EXPECT_EQ(proxy.address, "proxy.example");
  EXPECT_EQ(proxy.port, 3128);
  EXPECT_EQ(proxy.user, "user");
  EXPECT_EQ(proxy.password, "old secret");
  EXPECT_FALSE(store.ValueExists("Network\\ProxyPass")) << "no longer in the settings";
  EXPECT_EQ(secrets.Read(kProxyPasswordSecret).value, "old secret");

  // Saving keeps the password out of the settings; the following loads take it, and the new port
  // 8080, back from the store and the secrets.
  SaveProxySettings(store, secrets, {"proxy.example", 8080, "user", "new secret"});
  EXPECT_FALSE(store.ValueExists("Network\\ProxyPass"));
  EXPECT_EQ(LoadProxySettings(store, secrets).password, "new secret");
  EXPECT_EQ(LoadProxySettings(store, secrets).port, 8080);
}

// Where no secret can be kept, the old password stays where it was rather than being lost.
TEST(ProxySettings, AnOldPasswordStaysWhileNoSecretCanBeKept) {
  // A secret store that cannot read, write or remove anything. The load must then leave ProxyPass
  // in place, since moving it would drop the only copy.
  struct Unavailable : SecretStore {
    ReadResult Read(const std::string&) override { return {Status::kUnavailable, ""}; }
    bool Write(const std::string&, const std::string&) override { return false; }
    bool Remove(const std::string&) override { return false; }
  } secrets;
  ProgramFolders folders("meldora-proxy");
  SettingsStore store = MakeSettingsStore();
  store.WriteValue("Network\\ProxyPass", std::string_view("old secret"));
  LoadProxySettings(store, secrets);
  EXPECT_TRUE(store.ValueExists("Network\\ProxyPass"));
}

TEST(WebServer, TheAddressComesFromTheEnvironmentOrTheSettings) {
  ProgramFolders folders("meldora-web");
  SettingsStore store = MakeSettingsStore();
  {
    ScopedEnv none("MELDORA_WEB_SERVER", std::nullopt);
    EXPECT_EQ(WebServerBase(store), "https://meldora.example.org");
    store.WriteValue("Network\\Web Server", std::string_view("http://lan.example:8080/"));
    EXPECT_EQ(WebServerBase(store), "http://lan.example:8080");
  }
  ScopedEnv test("MELDORA_WEB_SERVER", std::string("127.0.0.1:9"));
  EXPECT_EQ(WebServerBase(store), "https://127.0.0.1:9");
}

TEST(LobbySettings, StoredAndReadBack) {
  ProgramFolders folders("meldora-lobby");
  SettingsStore store = MakeSettingsStore();
  // Without a stored name the nickname is the player name passed in, and an unset port reads as 0.
  EXPECT_EQ(LoadLobbySettings(store, "Dora").nickname, "Dora") << "the current player by default";
  EXPECT_EQ(LoadLobbySettings(store, "Dora").port, 0);
  SaveLobbySettings(store, {"ignored", 2, "games.example", 5222, "Club"});
  // Written after the save, so the nickname read back is this stored user name.
  store.WriteValue("Network\\Username", std::string_view("dora_k"));
  const LobbySettings read = LoadLobbySettings(store, "Dora");
  EXPECT_EQ(read.nickname, "dora_k");
  EXPECT_EQ(read.gameType, 2);
  EXPECT_EQ(read.server, "games.example");
  EXPECT_EQ(read.port, 5222);
  EXPECT_EQ(read.privateRoom, "Club");
}

}  // namespace
}  // namespace meldora::testing_support
