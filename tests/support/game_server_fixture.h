#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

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
// (to run the same tests against another server once); such a script may
// hold the tests back with a file "starting" in the data folder until its
// server is fully set up.
class PrivateGameServer {
 public:
  struct Options {
    std::string domain = "localhost";
    std::string motd;  // empty: the script's own; "\n" separates lines
    std::filesystem::path certificate, key;  // both set: TLS with this certificate, and required
  };

  PrivateGameServer();
  explicit PrivateGameServer(Options options);
  ~PrivateGameServer();
  PrivateGameServer(const PrivateGameServer&) = delete;
  PrivateGameServer& operator=(const PrivateGameServer&) = delete;

  int port() const { return port_; }
  const std::string& domain() const { return options_.domain; }
  const std::filesystem::path& dataFolder() const { return folder_; }

  // Creates an account directly in the server's store.
  void AddAccount(const std::string& user, const std::string& password) const;
  // Ends the server at once, as a crash would (SIGKILL).
  void Kill();
  // What the server printed and logged, for failure messages.
  std::string Output() const;

 private:
  bool Start();

  Options options_;
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace meldora::testing_support
