/*
 * Runs a private game server for tests through a server script. StartProcess forks and execs with
 * output going to a file, in a process group of its own that is killed if the test process dies.
 * PrivateGameServer makes a temporary data folder and tries up to three free ports, counting a
 * start good once the port accepts and no "starting" file is left in the data folder; Stop, Kill
 * and Restart act on the whole group, and Output gathers the script's output and logs for failure
 * messages. Also offered: account registration, a one-off script run with a time limit, and the
 * uid of the listener read from /proc/net/tcp.
 */
#include "support/game_server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace meldora::testing_support {

namespace fs = std::filesystem;

namespace {

// ejabberd takes its time on a busy machine.
constexpr auto kStartPatience = std::chrono::seconds(60);
constexpr int kStartTries = 3;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nobody listens on now; another process may still take it before the
// server does, which Start notices and answers with another port.
int FreePort() {
  // Binding port 0 lets the kernel pick a free port; the socket is closed at once so the server
  // can bind it.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot find a free port");
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  // A successful connect means something listens; a refused connect, or a socket that could not be
  // made, gives false.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

std::string ReadFile(const fs::path& file) {
  // A file that cannot be read gives empty text.
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// scripts/server, or a script that takes the same arguments and starts
// another server (MELDORA_TEST_SERVER_SCRIPT), to run the tests against it.
std::string ServerScript() {
  const char* other = getenv("MELDORA_TEST_SERVER_SCRIPT");
  // An empty MELDORA_TEST_SERVER_SCRIPT counts as unset.
  return other != nullptr && *other != '\0' ? other : MELDORA_SERVER_SCRIPT;
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& arguments, const fs::path& output) {
  std::vector<char*> argv;
  // execv takes non-const pointers; the strings stay alive in arguments until exec.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The parent's pid is taken before fork so that the child can tell whether the parent died
  // before PR_SET_PDEATHSIG was in place; getppid then differs and the child exits.
  const pid_t parent = getpid();
  // Gives the child's pid, or -1 when fork fails; the child exits with 127 when its setup or exec
  // fails.
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here to exec: the test process has threads.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  // O_APPEND makes stdout and stderr share the file, and each later run adds to it instead of
  // overwriting it.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
    _exit(127);
  execv(argv[0], argv.data());
  _exit(127);
}

PrivateGameServer::PrivateGameServer() : PrivateGameServer(Options{}) {}

PrivateGameServer::PrivateGameServer(Options options) : options_(std::move(options)) {
  std::string pattern = (fs::temp_directory_path() / "meldora-server-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  folder_ = pattern;
  // Started as root, the server runs as a user of its own, which must reach its data folder.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  // Each attempt gets a new free port; after the last one the output is read before the folder it
  // lives in is removed.
  for (int attempt = 0; attempt < kStartTries; ++attempt)
    if (Start(FreePort())) return;
  const std::string output = Output();
  fs::remove_all(folder_);
  throw std::runtime_error("the game server did not start:\n" + output);
}

bool PrivateGameServer::Start(int port) {
  port_ = port;
  // The fixed arguments come first; the others are added only when their option is set.
  std::vector<std::string> arguments = {ServerScript(),         "--port",   std::to_string(port_), "--data",
                                        dataFolder().string(), "--domain", options_.domain,       "--logfile"};
  if (!options_.motd.empty()) arguments.insert(arguments.end(), {"--motd", options_.motd});
  if (options_.publicServer) arguments.push_back("--public");
  if (options_.keepAliveSeconds > 0)
    arguments.insert(arguments.end(), {"--keepalive", std::to_string(options_.keepAliveSeconds)});
  if (!options_.certificate.empty())
    arguments.insert(arguments.end(), {"--cert", options_.certificate.string(), "--key", options_.key.string()});
  pid_ = StartProcess(arguments, folder_ / "server.out");
  if (pid_ < 0) return false;
  // Polled every 50 ms for up to 60 s.
  const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // it gave up (the port was taken meanwhile)
    // An accepting port alone is not enough: the start counts only once no "starting" file is left
    // in the data folder.
    if (Accepts(port_) && !fs::exists(dataFolder() / "starting")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A failed start kills the whole group, so the next attempt begins with the old processes gone.
  Kill();
  return false;
}

PrivateGameServer::~PrivateGameServer() {
  Kill();
  std::error_code ignored;
  // Errors from the removal are ignored, since a destructor must not throw.
  fs::remove_all(folder_, ignored);
}

void PrivateGameServer::Kill() {
  if (pid_ < 0) return;
  // The negative pid reaches the whole process group; waitpid then reaps the script itself.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // The script's children may outlive it a moment; the port is closed when they are gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to 10 s for the port to stop accepting, so that a restart on the same port finds it
  // free.
  while (Accepts(port_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void PrivateGameServer::Stop() {
  if (pid_ < 0) return;
  // SIGTERM gives the group a chance to end; getting the lock below shows its processes are gone,
  // and the lock taken here ends when the file is closed. If the lock file cannot be opened, Kill
  // follows at once.
  kill(-pid_, SIGTERM);
  // The server holds the lock of its data folder until its last process is gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const int lock = open((dataFolder() / "server.lock").c_str(), O_RDONLY | O_CLOEXEC);
  while (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (lock >= 0) close(lock);
  Kill();  // whatever did not stop in time
}

void PrivateGameServer::Restart(bool samePort) {
  Stop();
  // samePort keeps port_ for every attempt; Stop has already waited for the old server to let go
  // of it.
  for (int attempt = 0; attempt < kStartTries; ++attempt)
    if (Start(samePort ? port_ : FreePort())) return;
  throw std::runtime_error("the game server did not start again:\n" + Output());
}

void PrivateGameServer::AddAccount(const std::string& user, const std::string& password) const {
  // Registration is a separate run of the script, waited for; its output goes to register.out,
  // whose contents are put in the message when it fails.
  const pid_t pid = StartProcess({ServerScript(), "--data", dataFolder().string(), "--domain", options_.domain, "--register",
                           user, password},
                          folder_ / "register.out");
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the server could not register " + user + ":\n" + ReadFile(folder_ / "register.out"));
}

std::string PrivateGameServer::Output() const {
  std::string output = ReadFile(folder_ / "server.out");
  std::error_code error;
  // An error while walking the data folder ends the walk quietly with what was gathered so far.
  for (auto file = fs::recursive_directory_iterator(dataFolder(), error); !error && file != fs::end(file);
       file.increment(error))
    if (file->path().extension() == ".log") output += ReadFile(file->path());
  return output;
}

uid_t PrivateGameServer::ListenerUid() const {
  // /proc/net/tcp: "sl local_address rem_address st ... uid ...", addresses as hex IP:PORT, 0A = listening.
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  // The first line of the table holds the column names and is skipped.
  std::getline(table, line);
  char wanted[16];
  // The port in four upper-case hex digits, e.g. 5222 gives ":1466", matched against the last five
  // characters of the local address.
  std::snprintf(wanted, sizeof wanted, ":%04X", port_);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    uid_t uid = 0;
    // The uid is the eighth field; lines that do not parse that far are skipped.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) return uid;
  }
  throw std::runtime_error("nobody listens on port " + std::to_string(port_));
}

ScriptRun RunServerScript(const std::vector<std::string>& arguments, std::chrono::seconds patience) {
  std::string pattern = (fs::temp_directory_path() / "meldora-script-XXXXXX").string();
  // mkstemp only makes a file for the output; it is closed here and opened again by the child for
  // appending.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  std::vector<std::string> command = {ServerScript()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = StartProcess(command, pattern);
  ScriptRun run;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  // Polled every 50 ms; past the deadline the whole group is killed, and status is set only for a
  // run that exited on its own.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!run.timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // The output is read before the temporary file is removed.
  run.output = ReadFile(pattern);
  fs::remove(pattern);
  return run;
}

std::string ServerKind() {
  const std::string script = ServerScript();
  // Any script path without "ejabberd" in it is taken as "prosody".
  return script.find("ejabberd") != std::string::npos ? "ejabberd" : "prosody";
}

}  // namespace meldora::testing_support
