// Encryption: a server certificate is checked against the system's authorities
// and the CA file setting; without verified TLS only this computer is trusted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "network_harness.h"
#include "services/xmpp/xmpp_session.h"
#include "support/program_folders.h"

namespace meldora::testing_support {
namespace {

namespace fs = std::filesystem;

// An authority of the test's own and a certificate for "localhost" signed by it.
struct Certificates {
  fs::path authority, certificate, key;
};

Certificates MakeCertificates(const fs::path& folder) {
  fs::create_directories(folder);
  const std::string in = "cd '" + folder.string() + "' && ";
  const std::string quiet = " >/dev/null 2>&1";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const int failed =
      std::system((in + "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Meldora test authority'" +
                   quiet + " && openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=localhost'" + quiet +
                   " && printf 'subjectAltName=DNS:localhost\\n' > san.cnf && openssl x509 -req -in server.csr -CA ca.pem"
                   " -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.cnf" + quiet)
                      .c_str());
  EXPECT_EQ(failed, 0) << "openssl could not make the certificates";
  return {folder / "ca.pem", folder / "server.pem", folder / "server.key"};
}

class GameServerTlsTest : public ::testing::Test {
 protected:
  ProgramFolders folders_{"meldora-tls"};
  Certificates certificates_ = MakeCertificates(folders_.root() / "certificates");
  PrivateGameServer server_{{"localhost", "", certificates_.certificate, certificates_.key}};
};

TEST_F(GameServerTlsTest, ACertificateOfATrustedAuthorityLetsRegistrationAndLoginThrough) {
  RecordingClient ann(GameServerOptions{false, certificates_.authority.string()});
  ann.Enter(server_, "Ann");  // registration on its own stream, then the login, both over TLS
  RecordingClient bob(GameServerOptions{false, certificates_.authority.string()});
  bob.Enter(server_, "Bob");
  ann.api().GS_PrivateGameCommand("Bob", "DRAWNEW\xFE\xFF");
  bob.WaitFor(gs::kPrivateCommand, "Ann DRAWNEW\xFE\xFF");
}

TEST_F(GameServerTlsTest, ACertificateNobodyVouchesForStopsTheLoginWithAReadableError) {
  RecordingClient ann;  // the system's authorities only
  ASSERT_EQ(ann.api().GS_Connect(server_.domain(), server_.port()), 0);
  for (const bool registering : {false, true}) {
    if (registering)
      ann.api().GS_Register("Ann", "pw", "Meldora501");
    else
      ann.api().GS_Login("Ann", "pw", "Meldora501");
    const Event error = ann.WaitFor(gs::kError);
    EXPECT_NE(error.text.find("certificate"), std::string::npos) << error.text;
    ann.WaitFor(gs::kDisconnected, "");
  }
  for (const Event& event : ann.events())
    EXPECT_TRUE(event.code == gs::kError || event.code == gs::kDisconnected) << Describe(ann.events());
}

// What the library decides for another machine, tried on this one: the
// session is told the server's address is not a loopback address. The first
// event is the answer: a login let through may enter the room in the same
// run of the session.
std::vector<Event> AsIfOnAnotherMachine(const PrivateGameServer& server, bool allowUnencrypted, bool registering) {
  std::vector<Event> events;
  xmpp::Session session(GameServerOptions{allowUnencrypted, ""},
                        [&](GameServerEvent event) { events.emplace_back(event); });
  session.SetServer({server.domain(), "127.0.0.1", server.port(), false});
  if (registering)
    session.Register("Ann", "pw");
  else
    session.Login("Ann", "pw");
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (events.empty() && std::chrono::steady_clock::now() < deadline) {
    session.Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (events.size() > 1) events.erase(events.begin() + 1, events.end());
  return events;
}

TEST(GameServerPlainTest, BeyondThisComputerAServerWithoutTlsIsRefusedUnlessThePlayerAllowsIt) {
  PrivateGameServer server;  // offers no TLS at all
  for (const bool registering : {false, true}) {
    const std::vector<Event> refused = AsIfOnAnotherMachine(server, false, registering);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].code, gs::kError);
    EXPECT_NE(refused[0].text.find("offers no encrypted connection"), std::string::npos) << refused[0].text;
  }
  EXPECT_EQ(AsIfOnAnotherMachine(server, true, false), (std::vector<Event>{{gs::kUnknownUser, "Ann\r"}}));
  EXPECT_EQ(AsIfOnAnotherMachine(server, true, true), (std::vector<Event>{{gs::kLoginAccepted, "Ann\r"}}));
}

}  // namespace
}  // namespace meldora::testing_support
