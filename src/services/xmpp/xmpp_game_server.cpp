/*
 * Implements the game-server API over an xmpp::Session that lives on one worker thread. Each GS_
 * call copies its arguments into a call queued for the worker and returns at once. GS_Connect is
 * the exception: it first resolves and probes the server on the caller's thread. The worker runs
 * the queued calls, lets the session run, then sleeps in poll(). The session's events come back
 * through Deliver, which queues them to the relay's thread, where the sink gets them.
 */
#include "services/xmpp/xmpp_game_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "services/xmpp/xmpp_session.h"

namespace meldora {

namespace {

// Each probe waits at most this long and at most three addresses are tried, so GS_Connect can
// block for about 9 s plus the name lookup.
constexpr int kProbeTimeoutMs = 3000;
constexpr int kProbeAddresses = 3;

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  if (address->sa_family != AF_INET6) return false;
  const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// A non-blocking connect either succeeds at once or reports EINPROGRESS. A refused connect also
// turns writable, so SO_ERROR decides whether it really connected.
bool Reaches(const addrinfo& candidate) {
  const int fd = socket(candidate.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool reached = connect(fd, candidate.ai_addr, candidate.ai_addrlen) == 0;
  if (!reached && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    reached = poll(&wait, 1, kProbeTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
              error == 0;
  }
  // The probe socket is closed either way; the session opens its own connection later.
  close(fd);
  return reached;
}

// The first address of host that takes a connection on port. The connection
// later goes to that same address, so what is known here about it (loopback
// or not) stays true.
std::optional<xmpp::ServerAddress> FindServer(const std::string& host, int port) {
  // Empty hosts and ports outside 1..65535 are refused before any lookup.
  if (host.empty() || port <= 0 || port > 65535) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return std::nullopt;
  std::optional<xmpp::ServerAddress> server;
  int tried = 0;
  // Stops at the first address that answers, or after three candidates.
  for (const addrinfo* candidate = found; candidate != nullptr && !server && tried < kProbeAddresses;
       candidate = candidate->ai_next, ++tried) {
    char numeric[NI_MAXHOST];
    // A reached address whose numeric form cannot be written is skipped like an unreachable one.
    if (!Reaches(*candidate) || getnameinfo(candidate->ai_addr, candidate->ai_addrlen, numeric, sizeof numeric,
                                            nullptr, 0, NI_NUMERICHOST) != 0)
      continue;
    // Keeps both names: the session connects to the numeric address and uses host as the account
    // domain.
    server = xmpp::ServerAddress{host, numeric, port, IsLoopback(candidate->ai_addr)};
  }
  freeaddrinfo(found);
  return server;
}

// from_chars parses a leading number. "4" and "4x" give 4; "", "-1", "0" and a value past int's
// range give 0. With 0, the session sets no room size.
int Capacity(const std::string& text) {
  int capacity = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), capacity);
  return error == std::errc() && capacity > 0 ? capacity : 0;
}

}  // namespace

// The worker thread: runs the calls handed to it and libstrophe's loop, and
// sleeps in poll() on the connection's socket and a wake-up descriptor.
class GameServer::Worker {
 public:
  using Call = std::function<void(xmpp::Session&)>;

  // The eventfd is non-blocking, so draining it never blocks. The thread starts in the body, after
  // every member exists. Options and poster move into the thread, where the session is built.
  Worker(GameServerOptions options, xmpp::EventPoster post) : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this, options = std::move(options), post = std::move(post)] { Loop(options, post); });
  }

  // Stop is set under the lock before the wake-up. Calls already queued still run first, and the
  // session is destroyed on the worker thread before join returns.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    thread_.join();
    // Closed only after join, when the loop can no longer poll it.
    close(wake_);
  }

  // May be called from any thread; the wake-up is written after the lock is released.
  void Post(Call call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    Wake();
  }

 private:
  // Adds 1 to the eventfd counter, so several wake-ups before one read make a single wake-up.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
  }

  // Each round takes the queue and the stop flag in one lock, then runs the calls without the
  // lock, so a call may post more.
  void Loop(const GameServerOptions& options, const xmpp::EventPoster& post) {
    // A write to a connection that the server has dropped fails here with
    // EPIPE, which closes the connection, rather than ending the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The mask covers only this thread, the one that writes to the socket.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Made here, so libstrophe is used only on this thread.
    xmpp::Session session(options, post);
    for (;;) {
      std::deque<Call> calls;
      bool stop = false;
      {
        std::lock_guard lock(mutex_);
        calls.swap(calls_);
        stop = stop_;
      }
      for (Call& call : calls) call(session);
      // Calls taken in the same round as the stop request still run first.
      if (stop) return;
      session.Run();
      Sleep(session);
    }
  }

  // POLLOUT is asked for only while a connect is in progress or data waits; otherwise poll would
  // return at once. Without a connection, waitMs is -1 and the worker sleeps until it is woken.
  void Sleep(const xmpp::Session& session) {
    pollfd waits[2] = {{wake_, POLLIN, 0}, {session.socket(), 0, 0}};
    waits[1].events = static_cast<short>(POLLIN | (session.wantsWrite() ? POLLOUT : 0));
    // With no socket, only the wake-up descriptor is polled.
    poll(waits, session.socket() >= 0 ? 2 : 1, session.waitMs());
    // The read resets the counter to zero.
    if (waits[0].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read_ = read(wake_, &count, sizeof count);  // re-arms the wake-up
    }
  }

  const int wake_;
  std::mutex mutex_;
  std::deque<Call> calls_;
  bool stop_ = false;
  std::thread thread_;
};

// The relay is made on the constructing thread, and queued events run on that thread.
GameServer::GameServer(GameServerOptions options) : relay_(std::make_unique<QObject>()) {
  worker_ = std::make_unique<Worker>(std::move(options), [this](GameServerEvent event) { Deliver(std::move(event)); });
}

// The worker goes first, so nothing is delivered through a relay that is gone.
GameServer::~GameServer() { worker_.reset(); }

// Runs on the worker thread, or on the caller's thread for nickname refusals. The sink is read
// only when the queued functor runs on the relay's thread.
void GameServer::Deliver(GameServerEvent event) {
  QMetaObject::invokeMethod(
      relay_.get(),
      [this, event = std::move(event)] {
        // With no sink set, the event is dropped.
        if (sink_) sink_(event);
      },
      Qt::QueuedConnection);
}

void GameServer::SetEventSink(EventSink sink) { sink_ = std::move(sink); }

// Returns -1 when the lookup fails or no probed address answers. Otherwise only the address goes
// to the session; Login or Register opens the connection.
int GameServer::GS_Connect(const std::string& host, int port) {
  std::optional<xmpp::ServerAddress> server = FindServer(host, port);
  if (!server) return -1;
  worker_->Post([server = *server](xmpp::Session& session) { session.SetServer(server); });
  return 0;
}

// A name the server would have to cut, or that no player may have, is
// refused before anything is sent: such an account would be nobody in the game.
bool GameServer::NicknameFits(const std::string& nickname) {
  // Too long gives kNameTooLong with the nickname; any other invalid name gives kError with fixed
  // text. Both arrive queued, like server events.
  if (IsValidNickname(nickname)) return true;
  Deliver(nickname.size() > kLongestNickname ? PlainEvent(gs::kNameTooLong, nickname)
                                             : PlainEvent(gs::kError, std::string(kInvalidNicknameText)));
  return false;
}

// The client tag is not used.
void GameServer::GS_Login(const std::string& nickname, const std::string& password, const std::string&) {
  if (!NicknameFits(nickname)) return;
  worker_->Post([nickname, password](xmpp::Session& session) { session.Login(nickname, password); });
}

void GameServer::GS_Register(const std::string& nickname, const std::string& password, const std::string&) {
  if (!NicknameFits(nickname)) return;
  worker_->Post([nickname, password](xmpp::Session& session) { session.Register(nickname, password); });
}

void GameServer::GS_Disconnect() {
  worker_->Post([](xmpp::Session& session) { session.Disconnect(); });
}

void GameServer::GS_GetMOTD() {
  worker_->Post([](xmpp::Session& session) { session.GetMotd(); });
}

void GameServer::GS_GetUserList(const std::string& room) {
  worker_->Post([room](xmpp::Session& session) { session.GetUserList(room); });
}

// The game tag is not used.
void GameServer::GS_GetAllRooms(const std::string&) {
  worker_->Post([](xmpp::Session& session) { session.GetAllRooms(); });
}

void GameServer::GS_CreateRoom(const std::string& room, const std::string& capacity) {
  // The capacity text is parsed here, on the caller's thread.
  worker_->Post([room, capacity = Capacity(capacity)](xmpp::Session& session) { session.CreateRoom(room, capacity); });
}

void GameServer::GS_JoinRoom(const std::string& room) {
  worker_->Post([room](xmpp::Session& session) { session.JoinRoom(room); });
}

void GameServer::GS_CreateMatchRoom(const std::string& room, const std::string& partner) {
  worker_->Post([room, partner](xmpp::Session& session) { session.CreateMatchRoom(room, partner); });
}

void GameServer::GS_JoinMatchRoom(const std::string& room, const std::string& partner) {
  worker_->Post([room, partner](xmpp::Session& session) { session.JoinMatchRoom(room, partner); });
}

void GameServer::GS_PublicMessage(const std::string& text) {
  worker_->Post([text](xmpp::Session& session) { session.PublicMessage(text); });
}

void GameServer::GS_PrivateGameCommand(const std::string& nickname, const std::string& text) {
  worker_->Post([nickname, text](xmpp::Session& session) { session.PrivateCommand(nickname, text); });
}

// The envelope is copied into the call; the session drops fields it cannot send.
void GameServer::GS_EnvelopedCommand(const std::string& nickname, const std::string& text, const Envelope& envelope) {
  worker_->Post(
      [nickname, text, envelope](xmpp::Session& session) { session.PrivateCommand(nickname, text, envelope); });
}

// An empty nickname only stops watching.
void GameServer::GS_WatchPeer(const std::string& nickname) {
  worker_->Post([nickname](xmpp::Session& session) { session.WatchPeer(nickname); });
}

}  // namespace meldora
