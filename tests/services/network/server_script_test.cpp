// The game server as scripts/server (or scripts/ejabberd-server) sets it up:
// who it runs as, one server per data folder, the message of the day as
// typed, new accounts throttled, and a frozen player dropped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "network_harness.h"
#include "support/program_folders.h"

namespace meldora::testing_support {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of meldora-cli logged in to the server and then idle, in a process of
// its own that the test can freeze as a sleeping laptop would be.
class IdlePlayer {
 public:
  IdlePlayer(const PrivateGameServer& server, const std::string& nickname, const fs::path& folder)
      : output_(folder / (nickname + ".out")) {
    const fs::path script = folder / (nickname + ".script");
    std::ofstream(script) << "lobby login\nwait never\\sprinted 600\n";
    // An install of its own, without the desktop's keyring.
    ScopedEnv config("MELDORA_CONFIG_DIR", (folder / nickname / "config").string());
    ScopedEnv data("MELDORA_DATA_DIR", (folder / nickname / "data").string());
    ScopedEnv machine("MELDORA_MACHINE_CONFIG_DIR", (folder / nickname / "machine").string());
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const std::string serverArgument = server.domain() + ":" + std::to_string(server.port());
    pid_ = StartProcess({MELDORA_CLI, "--server", serverArgument, "--nick", nickname, script.string()}, output_);
  }
  ~IdlePlayer() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  IdlePlayer(const IdlePlayer&) = delete;
  IdlePlayer& operator=(const IdlePlayer&) = delete;

  bool started() const { return pid_ > 0; }
  void Freeze() const { kill(pid_, SIGSTOP); }
  std::string Output() const { return ReadFile(output_); }

 private:
  fs::path output_;
  pid_t pid_ = -1;
};

// ---- Who the server runs as ----

TEST(ServerScriptTest, StartedAsRootTheServerRunsAsAUserOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  PrivateGameServer server;
  const uid_t user = server.ListenerUid();
  EXPECT_NE(user, 0u) << server.Output();
  struct stat folder {};
  ASSERT_EQ(stat(server.dataFolder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, user) << "the server's user owns its data folder";
  // Accounts are made and kept as that user, by the players and by --register alike.
  RecordingClient ann;
  ann.Enter(server, "Ann");
  server.AddAccount("bob", "pw-of-bob");
  RecordingClient bob;
  ASSERT_EQ(bob.api().GS_Connect(server.domain(), server.port()), 0);
  bob.api().GS_Register("Bob", "another-pw", "Meldora501");
  bob.WaitFor(gs::kNameInUse, "Bob");
}

// ---- One server per data folder ----

TEST(ServerScriptTest, ASecondServerOnADataFolderInUseIsRefusedAndTheFirstRunsOn) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  const fs::path config = server.dataFolder() / (ServerKind() == "prosody" ? "prosody.cfg.lua" : "ejabberd.yml");
  const std::string configBefore = ReadFile(config);

  const ScriptRun second = RunServerScript(
      {"--port", std::to_string(server.port() + 1), "--data", server.dataFolder().string(), "--motd", "Another"},
      std::chrono::seconds(30));
  EXPECT_FALSE(second.timedOut) << second.output;
  EXPECT_EQ(second.status, 2) << second.output;
  EXPECT_NE(second.output.find("already runs with the data folder"), std::string::npos) << second.output;
  EXPECT_EQ(ReadFile(config), configBefore) << "the running server's config is left alone";

  RecordingClient bob;
  bob.Enter(server, "Bob");
  ann.WaitFor(gs::kUserEntered, "Bob");
}

TEST(ServerScriptTest, AStoppedServerStartsAgainOnItsDataFolderWithItsAccountsOnAnotherPortToo) {
  PrivateGameServer server;
  {
    RecordingClient ann;
    ann.Enter(server, "Ann");
  }
  for (const bool samePort : {true, false}) {
    server.Restart(samePort);
    RecordingClient ann;
    ASSERT_EQ(ann.api().GS_Connect(server.domain(), server.port()), 0);
    ann.api().GS_Login("Ann", "secret-1", "Meldora501");
    ann.WaitFor(gs::kLoginAccepted, "Ann", 30s);
    EXPECT_TRUE(std::none_of(ann.events().begin(), ann.events().end(),
                             [](const Event& e) { return e.code == gs::kUnknownUser; }))
        << Describe(ann.events());
  }
}

// ---- The message of the day ----

TEST(ServerScriptTest, AMessageOfTheDayWithQuotesAndLineEndsOfAnyKindIsShownAsTyped) {
  PrivateGameServer::Options options;
  options.motd = "Say \"hi\" to 'all' \\ <everyone> & more\r\nWindows line\rMac line\\nTyped line\x01\x7F";
  PrivateGameServer server(options);
  RecordingClient ann;
  ann.Enter(server, "Ann");
  ann.api().GS_GetMOTD();
  ann.WaitFor(gs::kMotdStart);
  std::vector<Event> motd = ann.CollectUntil(gs::kMotdEnd);
  std::erase_if(motd, [](const Event& e) { return e.code != gs::kMotdLine; });
  EXPECT_EQ(motd, (std::vector<Event>{{gs::kMotdLine, "Say \"hi\" to 'all' \\ <everyone> & more\r"},
                                {gs::kMotdLine, "Windows line\r"},
                                {gs::kMotdLine, "Mac line\r"},
                                {gs::kMotdLine, "Typed line\r"}}))
      << Describe(ann.events());
}

// ---- New accounts ----

TEST(ServerScriptTest, APublicServerTakesOneNewAccountAMinuteFromAnAddressLoopbackIncluded) {
  PrivateGameServer::Options options;
  options.publicServer = true;
  PrivateGameServer server(options);
  RecordingClient ann;
  ann.Enter(server, "Ann");

  RecordingClient bob;
  ASSERT_EQ(bob.api().GS_Connect(server.domain(), server.port()), 0);
  bob.api().GS_Login("Bob", "pw-of-bob", "Meldora501");
  bob.WaitFor(gs::kUnknownUser, "Bob");
  bob.api().GS_Register("Bob", "pw-of-bob", "Meldora501");
  const Event refused = bob.WaitFor(gs::kError);
  EXPECT_NE(refused.text.find("Cannot register Bob"), std::string::npos) << Describe(bob.events());
  bob.WaitFor(gs::kDisconnected, "");
  EXPECT_TRUE(std::none_of(bob.events().begin(), bob.events().end(),
                           [](const Event& e) { return e.code == gs::kLoginAccepted; }))
      << Describe(bob.events());

  // Accounts that exist log in as before.
  ann.api().GS_Disconnect();
  ann.WaitFor(gs::kDisconnected, "");
  ASSERT_EQ(ann.api().GS_Connect(server.domain(), server.port()), 0);
  ann.api().GS_Login("Ann", "secret-1", "Meldora501");
  ann.WaitFor(gs::kLoginAccepted, "Ann");
}

// ---- Keep-alive ----

TEST(ServerScriptTest, AFrozenPlayerIsDroppedAndLeavesTheLobbyWhileAnIdleOneStays) {
  constexpr int kKeepAlive = 2;
  PrivateGameServer::Options options;
  options.keepAliveSeconds = kKeepAlive;
  PrivateGameServer server(options);
  ProgramFolders folders("meldora-keepalive");
  fs::create_directories(folders.root());
  RecordingClient ann;
  ann.Enter(server, "Ann");
  IdlePlayer bob(server, "Bob", folders.root());
  ASSERT_TRUE(bob.started());
  ann.WaitFor(gs::kUserEntered, "Bob", 60s);

  // Frozen, its socket open and its kernel still taking what comes: only an unanswered ping tells.
  bob.Freeze();
  const auto frozen = steady_clock::now();
  EXPECT_EQ(ann.WaitFor(gs::kUserLeft, "Bob", 60s).code, gs::kUserLeft) << bob.Output() << server.Output();
  EXPECT_LT(steady_clock::now() - frozen, std::chrono::seconds(8 * kKeepAlive));

  // Ann, as idle meanwhile, answered her pings and is still there.
  RunUntil([] { return false; }, std::chrono::seconds(3 * kKeepAlive));
  ann.api().GS_PublicMessage("still here");
  ann.WaitFor(gs::kPublicChat, "Ann still here");
  EXPECT_TRUE(std::none_of(ann.events().begin(), ann.events().end(),
                           [](const Event& e) { return e.code == gs::kDisconnected || e.code == gs::kError; }))
      << Describe(ann.events());
}

}  // namespace
}  // namespace meldora::testing_support
