#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace meldora::testing_support {

// A private game server for tests: scripts/server (prosody) on a free port of
// 127.0.0.1 with its own temporary data folder. The constructor returns once
// the server takes connections (or throws std::runtime_error with the
// server's output); the destructor kills it and removes the folder.
//
//   PrivateGameServer server;                  // domain "localhost"
//   gameServer.GS_Connect(server.domain(), server.port());
//
// Accounts come from the library's own registration, or from AddAccount.
// MELDORA_TEST_SERVER_SCRIPT names another script with the same arguments
// (scripts/ejabberd-server: ctest runs a share of the tests against it);
// such a script may hold the tests back with a file "starting" in the data
// folder until its server is fully set up.
class PrivateGameServer {
 public:
  struct Options {
    std::string domain = "localhost";
    std::string motd;  // empty: the script's own; "\n" separates lines
    std::filesystem::path certificate, key;  // both set: TLS with this certificate, and required
    bool publicServer = false;  // new accounts throttled for every address, loopback included
    int keepAliveSeconds = 0;   // a silent player is pinged after this long, dropped as long again later; 0: the script's own
  };

  PrivateGameServer();
  explicit PrivateGameServer(Options options);
  ~PrivateGameServer();
  PrivateGameServer(const PrivateGameServer&) = delete;
  PrivateGameServer& operator=(const PrivateGameServer&) = delete;

  int port() const { return port_; }
  const std::string& domain() const { return options_.domain; }
  std::filesystem::path dataFolder() const { return folder_ / "server"; }
  // The user the server runs as (the owner of its listening socket).
  uid_t ListenerUid() const;

  // Creates an account directly in the server's store.
  void AddAccount(const std::string& user, const std::string& password) const;
  // Ends the server at once, as a crash would (SIGKILL).
  void Kill();
  // Stops the server as its administrator would (SIGTERM), and waits until it is gone.
  void Stop();
  // Stops the server if it runs, and starts it again on its data folder: on its
  // port, or on another one. Throws when it does not start.
  void Restart(bool samePort = true);
  // What the server printed and logged, for failure messages.
  std::string Output() const;

 private:
  bool Start(int port);

  Options options_;
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Runs a program with its output (and errors) into a file; the child's pid, or
// -1. The child leads a process group of its own, so that everything it starts
// ends with it, and is killed when the test process dies (a crash or a
// time-out must leave no server running, nor a program a test stopped).
pid_t StartProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output);

// One run of the server script with these arguments, ended after patience.
struct ScriptRun {
  int status = -1;  // the exit status; -1 when it was killed
  bool timedOut = false;
  std::string output;
};
ScriptRun RunServerScript(const std::vector<std::string>& arguments, std::chrono::seconds patience);

// "prosody" or "ejabberd": the server the tests of this run start.
std::string ServerKind();

}  // namespace meldora::testing_support
