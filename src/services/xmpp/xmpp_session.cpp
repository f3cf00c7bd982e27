#include "services/xmpp/xmpp_session.h"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/protocol/game_server.h"
#include "core/protocol/random_token.h"
#include "core/protocol/xmpp_text.h"
#include "services/logging/logging.h"
#include "store/secret_buffer.h"

namespace meldora::xmpp {

// A stanza being built for sending. It holds one reference of libstrophe's,
// and libstrophe writes (and escapes) it when it goes out.
class Element {
 public:
  Element(xmpp_ctx_t* ctx, const char* name, const char* ns = nullptr) : stanza_(xmpp_stanza_new(ctx)) {
    xmpp_stanza_set_name(stanza_, name);
    if (ns != nullptr) xmpp_stanza_set_ns(stanza_, ns);
  }
  // Takes over the reference of a stanza that libstrophe made.
  explicit Element(xmpp_stanza_t* made) : stanza_(made) {}
  Element(Element&& other) noexcept : stanza_(std::exchange(other.stanza_, nullptr)) {}
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  Element& operator=(Element&&) = delete;
  ~Element() {
    if (stanza_ != nullptr) xmpp_stanza_release(stanza_);
  }

  Element& Set(const char* name, const std::string& value) {
    xmpp_stanza_set_attribute(stanza_, name, value.c_str());
    return *this;
  }
  Element& Add(const Element& child) {
    xmpp_stanza_add_child(stanza_, child.stanza_);
    return *this;
  }
  Element& Text(std::string_view text) {
    xmpp_stanza_t* node = xmpp_stanza_new(xmpp_stanza_get_context(stanza_));
    xmpp_stanza_set_text_with_size(node, text.data(), text.size());
    xmpp_stanza_add_child_ex(stanza_, node, 0);  // the element takes the node's one reference
    return *this;
  }
  xmpp_stanza_t* get() const { return stanza_; }

 private:
  xmpp_stanza_t* stanza_;
};

namespace {

constexpr const char* kResource = "Meldora501";
constexpr const char* kEntryRoom = "LOBBY-Meldora501";
constexpr const char* kRoomService = "conference.";

constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
constexpr const char* kMucUserNs = "http://jabber.org/protocol/muc#user";
constexpr const char* kMucOwnerNs = "http://jabber.org/protocol/muc#owner";
constexpr const char* kMucAdminNs = "http://jabber.org/protocol/muc#admin";
constexpr const char* kDataFormsNs = "jabber:x:data";
constexpr const char* kDelayNs = "urn:xmpp:delay";
constexpr const char* kNickNs = "http://jabber.org/protocol/nick";
constexpr const char* kStanzaErrorNs = "urn:ietf:params:xml:ns:xmpp-stanzas";
constexpr const char* kPingNs = "urn:xmpp:ping";
constexpr const char* kHintsNs = "urn:xmpp:hints";
constexpr const char* kEnvelopeNs = "urn:meldora:envelope:0";

// MUC status codes.
constexpr int kSelfPresence = 110;
constexpr int kRoomCreated = 201;

// A room nick taken by someone else gets this many random hex digits behind a "#".
constexpr size_t kNickTokenDigits = 8;
// How many commands sent are remembered for their bounces.
constexpr size_t kRememberedCommands = 512;

// libstrophe's timers (connect and close time-outs) run only inside its loop.
constexpr int kTimerTickMs = 100;
// A TLS record may hold more than one read; a few reads empty it.
constexpr int kReadsPerRun = 4;
constexpr int kCloseWaitTicks = 100;
// More than libstrophe's frames take while it logs in (its log line, the
// HMAC rounds of SCRAM, a read buffer).
constexpr size_t kStackWipeBytes = 128 * 1024;

// The opponent's program is pinged this often (more often for a short time-out).
constexpr std::chrono::seconds kLongestPingInterval{5};
// The worker looks every tick while connected: a longer gap means that this
// program did not run (the computer slept, or the process was stopped), and
// the opponent's silence meanwhile says nothing about the opponent.
constexpr std::chrono::seconds kOwnSleep{3};
// What an envelope may hold; anything else makes it no envelope.
constexpr size_t kEnvelopeFields = 16;
constexpr size_t kEnvelopeNameLength = 16;
constexpr size_t kEnvelopeValueLength = 64;

std::string Attribute(xmpp_stanza_t* stanza, const char* name) {
  const char* value = stanza != nullptr ? xmpp_stanza_get_attribute(stanza, name) : nullptr;
  return value != nullptr ? value : "";
}

std::string TypeOf(xmpp_stanza_t* stanza) { return Attribute(stanza, "type"); }
std::string FromOf(xmpp_stanza_t* stanza) { return Attribute(stanza, "from"); }

xmpp_stanza_t* Child(xmpp_stanza_t* stanza, const char* name, const char* ns = nullptr) {
  if (stanza == nullptr) return nullptr;
  return ns != nullptr ? xmpp_stanza_get_child_by_name_and_ns(stanza, name, ns)
                       : xmpp_stanza_get_child_by_name(stanza, name);
}

// The first child of an element; nothing when the element is not there (any
// part of a stanza may be missing: the server decides what it sends).
xmpp_stanza_t* FirstChild(xmpp_stanza_t* element) {
  return element != nullptr ? xmpp_stanza_get_children(element) : nullptr;
}

// The text inside an element, UTF-8 as received; nothing when there is no element.
std::optional<std::string> TextOf(xmpp_stanza_t* element) {
  if (element == nullptr) return std::nullopt;
  char* text = xmpp_stanza_get_text(element);
  if (text == nullptr) return std::string();
  std::string copy(text);
  xmpp_free(xmpp_stanza_get_context(element), text);
  return copy;
}

// The parts of a JID "node@domain/resource".
struct Jid {
  std::string node, domain, resource;
  std::string bare() const { return node.empty() ? domain : node + "@" + domain; }
};

Jid SplitJid(std::string_view jid) {
  Jid parts;
  const size_t slash = jid.find('/');
  parts.resource = slash == std::string_view::npos ? "" : std::string(jid.substr(slash + 1));
  std::string_view bare = jid.substr(0, slash);
  const size_t at = bare.find('@');
  if (at != std::string_view::npos) {
    parts.node = std::string(bare.substr(0, at));
    bare.remove_prefix(at + 1);
  }
  parts.domain = std::string(bare);
  return parts;
}

// The defined condition of an error stanza, e.g. "conflict".
std::string ErrorCondition(xmpp_stanza_t* stanza) {
  for (xmpp_stanza_t* child = FirstChild(Child(stanza, "error")); child != nullptr;
       child = xmpp_stanza_get_next(child)) {
    const char* ns = xmpp_stanza_get_ns(child);
    const char* name = xmpp_stanza_get_name(child);
    if (xmpp_stanza_is_tag(child) && ns != nullptr && name != nullptr && std::strcmp(ns, kStanzaErrorNs) == 0 &&
        std::strcmp(name, "text") != 0)
      return name;
  }
  return "undefined-condition";
}

std::vector<int> StatusCodes(xmpp_stanza_t* mucUser) {
  std::vector<int> codes;
  for (xmpp_stanza_t* child = FirstChild(mucUser); child != nullptr; child = xmpp_stanza_get_next(child)) {
    const char* name = xmpp_stanza_get_name(child);
    if (name != nullptr && std::strcmp(name, "status") == 0) codes.push_back(std::atoi(Attribute(child, "code").c_str()));
  }
  return codes;
}

bool Has(const std::vector<int>& codes, int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

const char* StreamErrorName(xmpp_error_type_t type) {
  switch (type) {
    case XMPP_SE_BAD_FORMAT: return "bad-format";
    case XMPP_SE_BAD_NS_PREFIX: return "bad-namespace-prefix";
    case XMPP_SE_CONFLICT: return "conflict";
    case XMPP_SE_CONN_TIMEOUT: return "connection-timeout";
    case XMPP_SE_HOST_GONE: return "host-gone";
    case XMPP_SE_HOST_UNKNOWN: return "host-unknown";
    case XMPP_SE_IMPROPER_ADDR: return "improper-addressing";
    case XMPP_SE_INTERNAL_SERVER_ERROR: return "internal-server-error";
    case XMPP_SE_INVALID_FROM: return "invalid-from";
    case XMPP_SE_INVALID_ID: return "invalid-id";
    case XMPP_SE_INVALID_NS: return "invalid-namespace";
    case XMPP_SE_INVALID_XML: return "invalid-xml";
    case XMPP_SE_NOT_AUTHORIZED: return "not-authorized";
    case XMPP_SE_POLICY_VIOLATION: return "policy-violation";
    case XMPP_SE_REMOTE_CONN_FAILED: return "remote-connection-failed";
    case XMPP_SE_RESOURCE_CONSTRAINT: return "resource-constraint";
    case XMPP_SE_RESTRICTED_XML: return "restricted-xml";
    case XMPP_SE_SEE_OTHER_HOST: return "see-other-host";
    case XMPP_SE_SYSTEM_SHUTDOWN: return "system-shutdown";
    case XMPP_SE_UNSUPPORTED_ENCODING: return "unsupported-encoding";
    case XMPP_SE_UNSUPPORTED_STANZA_TYPE: return "unsupported-stanza-type";
    case XMPP_SE_UNSUPPORTED_VERSION: return "unsupported-version";
    case XMPP_SE_XML_NOT_WELL_FORMED: return "xml-not-well-formed";
    case XMPP_SE_UNDEFINED_CONDITION: break;
  }
  return "undefined-condition";
}

std::string ErrnoText(int error) {
  switch (error) {
    case ECONNREFUSED: return "The game server refused the connection.";
    case ETIMEDOUT: return "The game server does not answer.";
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: return "The connection to the game server broke off.";
    default: return std::string("The connection to the game server failed: ") + std::strerror(error) + ".";
  }
}

// The password an account on this server gets: the install's secret, keyed to
// the server's domain, so that a server (or whoever poses as one) learns
// nothing that opens the player's accounts elsewhere.
SecretBuffer ServerPassword(const std::string& secret, const std::string& domain) {
  const std::string message = "Meldora game server " + FoldAccountName(domain);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  SecretBuffer password;
  for (unsigned int i = 0; i < length; ++i) {
    const char pair[2] = {kHex[digest[i] >> 4], kHex[digest[i] & 0xF]};
    password.Append(std::string_view(pair, 2));
  }
  OPENSSL_cleanse(digest, sizeof digest);
  return password;
}

// libstrophe's memory is wiped before it goes back: it held the password
// while logging in (its own copy, a registration request, its SASL work).
void* WipingAlloc(size_t size, void*) { return std::malloc(size); }
void WipingFree(void* block, void*) {
  if (block == nullptr) return;
  explicit_bzero(block, malloc_usable_size(block));
  std::free(block);
}
void* WipingRealloc(void* block, size_t size, void*) {
  if (block == nullptr) return std::malloc(size);
  void* moved = std::malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
  WipingFree(block, nullptr);
  return moved;
}
const xmpp_mem_t kWipingMemory = {&WipingAlloc, &WipingFree, &WipingRealloc, nullptr};

// Wipes the stack below the caller, where libstrophe's frames (its log lines,
// its SCRAM rounds) held the password while it logged in.
[[gnu::noinline]] void WipeStackBelow() {
  unsigned char area[kStackWipeBytes];
  explicit_bzero(area, sizeof area);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool EnvelopeFieldFits(std::string_view name, std::string_view value) {
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto letterOrDigit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  return !name.empty() && name.size() <= kEnvelopeNameLength && std::all_of(name.begin(), name.end(), letter) &&
         value.size() <= kEnvelopeValueLength && std::all_of(value.begin(), value.end(), letterOrDigit);
}

Element EnvelopeElement(xmpp_ctx_t* ctx, const GameServerApi::Envelope& envelope) {
  Element element(ctx, "envelope", kEnvelopeNs);
  for (const auto& [name, value] : envelope)
    if (EnvelopeFieldFits(name, value)) element.Set(name.c_str(), value);
  return element;
}

// The envelope beside a command, or nothing when there is none or it holds
// more, or other, than an envelope may.
std::optional<GameServerApi::Envelope> ReadEnvelope(xmpp_stanza_t* stanza) {
  xmpp_stanza_t* element = Child(stanza, "envelope", kEnvelopeNs);
  if (element == nullptr) return std::nullopt;
  const int count = xmpp_stanza_get_attribute_count(element);
  if (count < 0 || static_cast<size_t>(count) > kEnvelopeFields + 1) return std::nullopt;
  std::vector<const char*> attributes(static_cast<size_t>(count) * 2);
  const int got = xmpp_stanza_get_attributes(element, attributes.data(), static_cast<int>(attributes.size()));
  GameServerApi::Envelope envelope;
  for (int i = 0; i + 1 < got; i += 2) {
    const std::string_view name = attributes[i], value = attributes[i + 1];
    if (name == "xmlns") continue;
    if (!EnvelopeFieldFits(name, value)) return std::nullopt;
    envelope.emplace(name, value);
  }
  return envelope;
}

// The envelope as event 2122 gives it: name=value fields separated by blanks.
std::string EnvelopeFields(const GameServerApi::Envelope& envelope) {
  std::string fields;
  for (const auto& [name, value] : envelope) fields += (fields.empty() ? "" : " ") + name + "=" + value;
  return fields;
}

// libstrophe gives two of its hooks no user data: the one for a certificate
// it cannot verify and the one for a new socket. Both run only inside a call
// into libstrophe, and learn their session from the one that made the call.
thread_local Session* t_caller = nullptr;

class CallingLibrary {
 public:
  explicit CallingLibrary(Session* session) : previous_(std::exchange(t_caller, session)) {}
  ~CallingLibrary() { t_caller = previous_; }
  CallingLibrary(const CallingLibrary&) = delete;
  CallingLibrary& operator=(const CallingLibrary&) = delete;

 private:
  Session* previous_;
};

}  // namespace

// libstrophe calls plain functions; these find the session and go in.
struct Callbacks {
  static void Connection(xmpp_conn_t*, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                         void* self) {
    auto* session = static_cast<Session*>(self);
    if (event == XMPP_CONN_RAW_CONNECT) {
      xmpp_conn_open_stream_default(session->conn_);
    } else if (event == XMPP_CONN_CONNECT) {
      session->Connected();
    } else {
      std::string condition;
      if (streamError != nullptr) {
        condition = StreamErrorName(streamError->type);
        if (streamError->text != nullptr) condition += std::string(": ") + streamError->text;
      }
      session->Closed(error, condition);
    }
  }
  static int Stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    static_cast<Session*>(self)->Received(stanza);
    return 1;  // stay registered
  }
  static int Reply(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    return static_cast<Session*>(self)->Answered(stanza) ? 0 : 1;  // one answer per request
  }
  static int Features(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    static_cast<Session*>(self)->Features(stanza);
    return 0;  // a new stream adds it again
  }
  static int StartTls(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
    static_cast<Session*>(self)->StartTls(stanza);
    return 0;
  }
  static void Log(void* self, xmpp_log_level_t level, const char* area, const char* message) {
    auto* session = static_cast<Session*>(self);
    const std::string_view text(message);
    constexpr std::string_view kReceived = "RECV: ";
    if (StartsWith(text, kReceived) && session->phase_ == Session::Phase::kLoggingIn)
      session->ReceivedWhileLoggingIn(text.substr(kReceived.size()));
    // Sent and received stanzas may hold the password: only complaints are kept, and never shown whole.
    if (level >= XMPP_LEVEL_ERROR && !StartsWith(text, "SENT") && !StartsWith(text, "RECV"))
      session->libraryError_ = std::string(area) + ": " + std::string(text.substr(0, 200));
  }
  static int CertificateFailure(const xmpp_tlscert_t* certificate, const char* const message) {
    // libstrophe 0.12 gives the certificate its context but not its connection.
    Session* session = t_caller;
    if (session != nullptr && session->ctx_ == xmpp_tlscert_get_ctx(certificate) && session->failure_.empty())
      session->failure_ = std::string("Cannot trust the game server's certificate: ") + message + ".";
    return 0;  // never accept an unverified certificate
  }
  static int Socket(xmpp_conn_t* conn, void* socket) {
    Session* session = t_caller;
    if (session != nullptr && session->conn_ == conn) session->socket_ = *static_cast<int*>(socket);
    // A move is a small message: sent at once, not held back until the last one is acknowledged.
    const int noDelay = 1;
    setsockopt(*static_cast<int*>(socket), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return xmpp_sockopt_cb_keepalive(conn, socket);  // notices a server that vanished without a word
  }
};

Session::Session(GameServerOptions options, EventPoster post) : options_(std::move(options)), post_(std::move(post)) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmpp_initialize(); });
  log_.handler = &Callbacks::Log;
  log_.userdata = this;
  ctx_ = xmpp_ctx_new(&kWipingMemory, &log_);
}

Session::~Session() {
  quiet_ = true;
  const CallingLibrary call(this);
  if (conn_ != nullptr) {
    xmpp_disconnect(conn_);
    for (int tick = 0; conn_ != nullptr && tick < kCloseWaitTicks; ++tick) xmpp_run_once(ctx_, 10);
  }
  if (conn_ != nullptr) retired_.push_back(std::exchange(conn_, nullptr));
  for (xmpp_conn_t* conn : retired_) xmpp_conn_release(conn);
  xmpp_ctx_free(ctx_);
}

// ---- The worker's loop ----

int Session::socket() const { return conn_ != nullptr && !xmpp_conn_is_disconnected(conn_) ? socket_ : -1; }

bool Session::wantsWrite() const {
  return conn_ != nullptr && (xmpp_conn_is_connecting(conn_) || xmpp_conn_send_queue_len(conn_) > 0);
}

int Session::waitMs() const { return conn_ != nullptr ? kTimerTickMs : -1; }

void Session::Run() {
  {
    const CallingLibrary call(this);
    for (int i = 0; i < kReadsPerRun; ++i) xmpp_run_once(ctx_, 0);
  }
  for (xmpp_conn_t* conn : std::exchange(retired_, {})) xmpp_conn_release(conn);
  for (const auto& work : std::exchange(later_, {})) work();
  if (std::exchange(wipeStack_, false)) WipeStackBelow();
  LookAtPeer();
}

// ---- Connections ----

void Session::SetServer(ServerAddress server) { server_ = std::move(server); }

bool Session::RequiresVerifiedTls() const { return !options_.allowUnencrypted && !(server_ && server_->loopback); }

void Session::Post(GameServerEvent event) {
  if (!quiet_) post_(std::move(event));
}

void Session::Emit(int code, const std::string& text) { Post(PlainEvent(code, text)); }

void Session::EmitUser(int code, const std::string& sender, const std::string& message) {
  Post(UserEvent(code, sender, message));
}

bool Session::Open(const std::string& jid, bool forRegistration) {
  qCInfo(lcXmpp, "connecting to %s (%s port %d) to %s%s", server_->host.c_str(), server_->address.c_str(),
         server_->port, forRegistration ? "register" : "log in",
         RequiresVerifiedTls() ? ", verified TLS required" : "");
  conn_ = xmpp_conn_new(ctx_);
  long flags = XMPP_CONN_FLAG_DISABLE_SM;
  if (RequiresVerifiedTls()) flags |= XMPP_CONN_FLAG_MANDATORY_TLS;
  xmpp_conn_set_flags(conn_, flags);
  if (!options_.caFile.empty()) xmpp_conn_set_cafile(conn_, options_.caFile.c_str());
  xmpp_conn_set_certfail_handler(conn_, &Callbacks::CertificateFailure);
  xmpp_conn_set_sockopt_callback(conn_, &Callbacks::Socket);
  xmpp_conn_set_jid(conn_, jid.c_str());
  if (!forRegistration) xmpp_conn_set_pass(conn_, password_.c_str());
  const auto port = static_cast<unsigned short>(server_->port);
  const CallingLibrary call(this);
  const int result = forRegistration
                         ? xmpp_connect_raw(conn_, server_->address.c_str(), port, &Callbacks::Connection, this)
                         : xmpp_connect_client(conn_, server_->address.c_str(), port, &Callbacks::Connection, this);
  if (result == XMPP_EOK) return true;
  if (conn_ != nullptr) Closed(ECONNREFUSED, "");
  return false;
}

void Session::StartLogin() {
  phase_ = Phase::kLoggingIn;
  notAuthorized_ = false;
  Open(EscapeLocalpart(nickname_) + "@" + server_->host + "/" + kResource, false);
}

// A login or a registration may start: a server is known and no connection is open.
bool Session::Begin(const std::string& nickname, const std::string& password, int alreadyConnected) {
  if (!server_) {
    NotConnected();
    return false;
  }
  if (conn_ != nullptr) {
    Emit(alreadyConnected, nickname);
    return false;
  }
  Reset();
  nickname_ = nickname;
  password_ = ServerPassword(password, server_->host);
  return true;
}

void Session::Login(const std::string& nickname, const std::string& password) {
  if (Begin(nickname, password, gs::kAlreadyLoggedIn)) StartLogin();
}

void Session::Register(const std::string& nickname, const std::string& password) {
  if (!Begin(nickname, password, gs::kRegisterLoggedIn)) return;
  phase_ = Phase::kRegistering;
  Open(server_->host, true);
}

void Session::NotConnected() {
  Emit(gs::kError, "Not connected to a game server.");
  Emit(gs::kDisconnected, "");
}

void Session::Disconnect() {
  if (conn_ == nullptr) return Emit(gs::kDisconnected, "");
  qCInfo(lcXmpp, "disconnecting as asked");
  closing_ = true;
  xmpp_disconnect(conn_);
}

void Session::Connected() {
  if (phase_ == Phase::kRegistering) {
    qCDebug(lcXmpp, "stream open for the registration of %s", nickname_.c_str());
    xmpp_handler_add(conn_, &Callbacks::Features, XMPP_NS_STREAMS, "features", nullptr, this);
  } else if (phase_ == Phase::kLoggingIn) {
    LoggedIn();
  }
}

void Session::Closed(int error, const std::string& streamError) {
  if (conn_ == nullptr) return;
  retired_.push_back(std::exchange(conn_, nullptr));
  socket_ = -1;
  replies_.clear();
  if (quiet_) return;
  LogClose(error, streamError);
  if (phase_ == Phase::kRegistering && registration_ == Registration::kDone && !closing_) {
    later_.push_back([this] { StartLogin(); });  // a new stream may not start inside the old one's callback
    return;
  }
  const bool refused = (phase_ == Phase::kRegistering && registration_ == Registration::kNameInUse) ||
                       (phase_ == Phase::kLoggingIn && notAuthorized_);
  if (closing_ || !refused) {
    // A refusal has had its own event; the caller decides what comes next.
    if (!closing_) Emit(gs::kError, FailureText(error, streamError));
    Emit(gs::kDisconnected, "");
  } else if (phase_ == Phase::kLoggingIn) {
    Emit(gs::kUnknownUser, nickname_);
  }
  Reset();
}

void Session::LogClose(int error, const std::string& streamError) const {
  if (closing_) {
    qCInfo(lcXmpp, "disconnected");
  } else if (phase_ == Phase::kLoggingIn && notAuthorized_) {
    qCInfo(lcXmpp, "connection closed after the refused login");
  } else if (phase_ == Phase::kRegistering && registration_ != Registration::kPending) {
    qCInfo(lcXmpp, "registration stream closed");
  } else {
    qCWarning(lcXmpp, "connection lost: %s (socket error %d, stream error \"%s\", library \"%s\")",
              FailureText(error, streamError).c_str(), error, streamError.c_str(), libraryError_.c_str());
  }
}

// libstrophe hands the stanzas of the login to its own handlers alone (one of
// ours waits until the login succeeded), and then tries the next mechanism or
// gives up with a complaint that names no reason. The server's answer shows
// only in libstrophe's record of what it received: it is read back from there
// as a stanza, and a SASL failure with the condition not-authorized refuses
// the account.
void Session::ReceivedWhileLoggingIn(std::string_view xml) {
  if (!StartsWith(xml, "<failure")) return;  // the other answers of the login need no look
  const Element answer(xmpp_stanza_new_from_string(ctx_, std::string(xml).c_str()));
  const char* name = answer.get() != nullptr ? xmpp_stanza_get_name(answer.get()) : nullptr;
  const char* ns = answer.get() != nullptr ? xmpp_stanza_get_ns(answer.get()) : nullptr;
  if (name == nullptr || ns == nullptr || std::strcmp(name, "failure") != 0 || std::strcmp(ns, XMPP_NS_SASL) != 0) return;
  if (Child(answer.get(), "not-authorized") == nullptr) {
    qCInfo(lcXmpp, "login of %s failed (SASL failure other than not-authorized)", nickname_.c_str());
    return;
  }
  qCInfo(lcXmpp, "login of %s refused (not-authorized)", nickname_.c_str());
  notAuthorized_ = true;
}

std::string Session::FailureText(int error, const std::string& streamError) const {
  if (!failure_.empty()) return failure_;
  if (StartsWith(streamError, "conflict")) return "You logged in to the game server from another place.";
  if (StartsWith(streamError, "system-shutdown")) return "The game server shut down.";
  if (StartsWith(streamError, "host-unknown")) return "The game server does not serve " + server_->host + ".";
  if (!streamError.empty()) return "The game server closed the connection (" + streamError + ").";
  if (Contains(libraryError_, "TLS is not supported"))
    return "The game server " + server_->host +
           " offers no encrypted connection. Turn on \"Allow Unencrypted\" only for a server on your home network.";
  if (error != 0) return ErrnoText(error);
  if (!libraryError_.empty()) return "The game server connection failed (" + libraryError_ + ").";
  return "The connection to the game server ended unexpectedly.";
}

void Session::Reset() {
  phase_ = Phase::kIdle;
  password_.Clear();
  wipeStack_ = true;
  closing_ = false;
  notAuthorized_ = false;
  registration_ = Registration::kPending;
  failure_.clear();
  libraryError_.clear();
  replies_.clear();
  room_.reset();
  entering_.reset();
  motd_.clear();
  motdSettled_ = false;
  motdWanted_ = false;
  sentCommands_.clear();
  watch_.reset();
}

Element Session::Tag(const char* name, const char* ns) const { return Element(ctx_, name, ns); }

void Session::Send(const Element& stanza) {
  if (conn_ != nullptr) xmpp_send(conn_, stanza.get());
}

std::string Session::ExpectReply(const std::string& to, Reply reply) {
  const std::string id = "m" + std::to_string(++nextId_);
  replies_[id] = {to, std::move(reply)};
  xmpp_id_handler_add(conn_, &Callbacks::Reply, id.c_str(), this);
  return id;
}

void Session::Request(const std::string& to, const std::string& type, const Element& payload, Reply reply) {
  if (conn_ == nullptr) return;
  const std::string id = ExpectReply(to, std::move(reply));
  Send(Element(xmpp_iq_new(ctx_, type.c_str(), id.c_str())).Set("to", to).Add(payload));
}

// The answer is an iq from the addressee, as the server stamps it, or from
// the server itself without a sender. Anyone can send a stanza with an id
// that it has seen or guessed: that is no answer (it would take the place of
// the opponent's answer to a ping), and the request waits on for its own.
bool Session::Answered(xmpp_stanza_t* stanza) {
  const auto found = replies_.find(Attribute(stanza, "id"));
  if (found == replies_.end()) return true;
  const char* name = xmpp_stanza_get_name(stanza);
  const std::string from = FromOf(stanza);
  if (name == nullptr || std::string_view(name) != "iq" || (!from.empty() && !SameAccountName(from, found->second.from)))
    return false;
  const Reply reply = std::move(found->second.reply);
  replies_.erase(found);
  if (reply) reply(stanza);
  return true;
}

// ---- Registration on its own stream ----

void Session::Features(xmpp_stanza_t* features) {
  const bool secured = xmpp_conn_is_secured(conn_) != 0;
  if (!secured && Child(features, "starttls", XMPP_NS_TLS) != nullptr) {
    xmpp_handler_add(conn_, &Callbacks::StartTls, XMPP_NS_TLS, nullptr, nullptr, this);
    Send(Tag("starttls", XMPP_NS_TLS));
    return;
  }
  if (!secured && RequiresVerifiedTls()) {
    libraryError_ = "TLS is not supported";
    xmpp_disconnect(conn_);
    return;
  }
  SendRegistration();
}

void Session::StartTls(xmpp_stanza_t* answer) {
  const char* name = xmpp_stanza_get_name(answer);
  if (name != nullptr && std::strcmp(name, "proceed") == 0 && xmpp_conn_tls_start(conn_) == 0) {
    xmpp_conn_open_stream_default(conn_);
    return;
  }
  if (failure_.empty()) failure_ = "The game server could not start an encrypted connection.";
  xmpp_disconnect(conn_);
}

// The password travels in the request: libstrophe's copies of it (the text
// node, the request written out) live in its memory, which is wiped.
void Session::SendRegistration() {
  const std::string id = ExpectReply(server_->host, [this](xmpp_stanza_t* answer) {
    if (TypeOf(answer) == "result") {
      qCInfo(lcXmpp, "registered %s", nickname_.c_str());
      registration_ = Registration::kDone;
    } else if (ErrorCondition(answer) == "conflict") {
      qCInfo(lcXmpp, "registration of %s refused: the name is in use", nickname_.c_str());
      registration_ = Registration::kNameInUse;
      Emit(gs::kNameInUse, nickname_);
    } else {
      registration_ = Registration::kFailed;
      failure_ = "Cannot register " + nickname_ + " (" + ErrorCondition(answer) + ").";
      qCWarning(lcXmpp, "%s", failure_.c_str());
    }
    xmpp_disconnect(conn_);
  });
  Element request(xmpp_iq_new(ctx_, "set", id.c_str()));
  request.Set("to", server_->host)
      .Add(Tag("query", XMPP_NS_REGISTER)
               .Add(Tag("username").Text(EscapeLocalpart(nickname_)))
               .Add(Tag("password").Text(password_.view())));
  Send(request);
}

// ---- After login ----

void Session::LoggedIn() {
  qCInfo(lcXmpp, "logged in as %s", nickname_.c_str());
  phase_ = Phase::kOnline;
  password_.Clear();
  xmpp_conn_set_pass(conn_, nullptr);  // libstrophe's copy: the login is done
  wipeStack_ = true;
  // libstrophe keeps one registration per function: Received sorts the stanzas.
  xmpp_handler_add(conn_, &Callbacks::Stanza, nullptr, nullptr, nullptr, this);
  Emit(gs::kLoginAccepted, nickname_);
  Send(Element(xmpp_presence_new(ctx_)));
  // The server sends its message of the day on the first presence; the answer
  // to a ping sent behind it says that all of it is here.
  Request(server_->host, "get", Tag("ping", kPingNs), [this](xmpp_stanza_t*) {
    motdSettled_ = true;
    if (motdWanted_) EmitMotd();
  });
  Enter(kEntryRoom, Purpose::kEnter, 0);
}

void Session::Received(xmpp_stanza_t* stanza) {
  const char* name = xmpp_stanza_get_name(stanza);
  if (name == nullptr) return;
  if (std::strcmp(name, "message") == 0) {
    Message(stanza);
  } else if (std::strcmp(name, "presence") == 0) {
    Presence(stanza);
  } else if (std::strcmp(name, "iq") == 0) {
    Iq(stanza);
  }
}

void Session::Iq(xmpp_stanza_t* stanza) {
  const std::string type = TypeOf(stanza);
  if (type != "get" && type != "set") return;  // answers go to their requests
  const bool ping = Child(stanza, "ping", kPingNs) != nullptr;
  qCDebug(lcXmpp, "%s iq-%s from %s", ping ? "answering a ping" : "refusing an", type.c_str(), FromOf(stanza).c_str());
  Element answer(xmpp_iq_new(ctx_, ping ? "result" : "error", Attribute(stanza, "id").c_str()));
  answer.Set("to", FromOf(stanza));
  if (!ping)
    answer.Add(Tag("error").Set("type", "cancel").Add(Tag("feature-not-implemented", kStanzaErrorNs)));
  Send(answer);
}

void Session::Message(xmpp_stanza_t* stanza) {
  const std::string type = TypeOf(stanza);
  const Jid from = SplitJid(FromOf(stanza));
  if (room_ && IsCurrentRoom(from.bare())) return RoomMessage(stanza, from.resource, type);
  // Only accounts of this server speak to the game; rooms and other servers do not.
  if (!SameAccountName(from.domain, server_->host)) return;
  if (from.node.empty()) {
    if (from.resource.empty() && type != "error") MessageOfTheDay(stanza);
    return;
  }
  // An account whose name no player can have is nobody in the game: "bob\20"
  // would show as "bob " and pass for bob.
  const std::string account = UnescapeLocalpart(from.node);
  if (!IsValidNickname(account)) return;
  if (type == "error") return Bounced(stanza, account);
  if (Child(stanza, "delay", kDelayNs) != nullptr) return;  // kept by a server: never a live move
  // The sender may tell the spelling of its name; the server vouches only for the folded one.
  const std::optional<std::string> spelling = TextOf(Child(stanza, "nick", kNickNs));
  const bool spelledAlike = spelling && SameAccountName(FromXmlText(*spelling), account);
  const std::string sender = spelledAlike ? FromXmlText(*spelling) : account;
  const std::optional<GameServerApi::Envelope> envelope = ReadEnvelope(stanza);
  const std::optional<std::string> body = TextOf(Child(stanza, "body"));
  qCDebug(lcXmpp, "command received from %s: %zu bytes%s", sender.c_str(), body ? body->size() : 0,
          envelope ? ", with an envelope" : "");
  if (envelope) EmitUser(gs::kCommandEnvelope, sender, EnvelopeFields(*envelope));
  if (!body) return;
  EmitUser(gs::kPrivateCommand, sender, FromXmlText(*body));
}

// Anyone can send an error: it tells that a player is gone only when it is
// the bounce of a command sent to that very account.
void Session::Bounced(xmpp_stanza_t* stanza, const std::string& account) {
  const std::string id = Attribute(stanza, "id");
  if (id.size() < 2 || id[0] != 'm') return;
  const auto sent = sentCommands_.find(std::strtoul(id.c_str() + 1, nullptr, 10));
  if (sent == sentCommands_.end() || !SameAccountName(sent->second, account)) return;
  const std::string recipient = sent->second;
  sentCommands_.erase(sent);
  qCInfo(lcXmpp, "command to %s bounced: the player is gone", recipient.c_str());
  EmitUser(gs::kUserGone, recipient);
}

void Session::RoomMessage(xmpp_stanza_t* stanza, const std::string& occupantNick, const std::string& type) {
  if (type == "error") return Emit(gs::kChatNotDelivered, room_->name);
  if (type != "groupchat" || occupantNick.empty()) return;
  if (Child(stanza, "subject") != nullptr || Child(stanza, "delay", kDelayNs) != nullptr) return;
  const std::optional<std::string> body = TextOf(Child(stanza, "body"));
  if (!body) return;
  std::string sender = nickname_;
  if (occupantNick != room_->ownNick) {
    const std::string nick = FromXmlText(occupantNick);
    const auto occupant = std::find_if(room_->occupants.begin(), room_->occupants.end(),
                                       [&](const Occupant& o) { return o.nick == nick; });
    if (occupant == room_->occupants.end() || occupant->name.empty()) return;
    sender = occupant->name;
  }
  qCDebug(lcXmpp, "public chat received from %s: %zu bytes", sender.c_str(), body->size());
  EmitUser(gs::kPublicChat, sender, FromXmlText(*body));
}

void Session::MessageOfTheDay(xmpp_stanza_t* stanza) {
  const std::optional<std::string> body = TextOf(Child(stanza, "body"));
  if (!body) return;
  std::string_view rest(*body);
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    std::string line = FromXmlText(rest.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    motd_.push_back(std::move(line));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

void Session::GetMotd() {
  if (phase_ != Phase::kOnline) return;
  if (motdSettled_) return EmitMotd();
  motdWanted_ = true;
}

void Session::EmitMotd() {
  motdWanted_ = false;
  Emit(gs::kMotdStart, "");
  for (const std::string& line : motd_) Emit(gs::kMotdLine, line);
  Emit(gs::kMotdEnd, "");
}

void Session::PublicMessage(const std::string& text) {
  if (phase_ != Phase::kOnline || !room_) return Emit(gs::kChatNotDelivered, "");
  const std::string id = "m" + std::to_string(++nextId_);
  qCDebug(lcXmpp, "public chat sent to %s: %zu bytes", room_->name.c_str(), text.size());
  Send(Element(xmpp_message_new(ctx_, "groupchat", room_->jid.c_str(), id.c_str())).Add(Tag("body").Text(ToXmlText(text))));
}

void Session::PrivateCommand(const std::string& nickname, const std::string& text,
                             const GameServerApi::Envelope& envelope) {
  if (phase_ != Phase::kOnline) return;
  // Enveloped or not, a bounce of it says that the recipient is gone.
  sentCommands_[++nextId_] = nickname;
  if (sentCommands_.size() > kRememberedCommands) sentCommands_.erase(sentCommands_.begin());
  // An envelope alone travels without a body, which a program that does not know envelopes never sees.
  qCDebug(lcXmpp, "command sent to %s: %zu bytes%s", nickname.c_str(), text.size(),
          envelope.empty() ? "" : ", with an envelope");
  const std::string to = EscapeLocalpart(nickname) + "@" + server_->host;
  const std::string id = "m" + std::to_string(nextId_);
  Element message(xmpp_message_new(ctx_, "chat", to.c_str(), id.c_str()));
  if (!text.empty() || envelope.empty()) message.Add(Tag("body").Text(ToXmlText(text)));
  message.Add(Tag("no-store", kHintsNs)).Add(Tag("nick", kNickNs).Text(ToXmlText(nickname_)));
  if (!envelope.empty()) message.Add(EnvelopeElement(ctx_, envelope));
  Send(message);
}

// ---- The opponent's program ----
//
// During a match the opponent's connection is pinged (XEP-0199). A program
// that stopped (a laptop gone to sleep, a frozen process) keeps its
// connection open and so stays in the rooms; only its silence tells.

void Session::WatchPeer(const std::string& nickname) {
  watch_.reset();
  if (nickname.empty() || phase_ != Phase::kOnline || options_.opponentTimeoutSeconds <= 0) return;
  qCDebug(lcXmpp, "watching %s, time-out %d s", nickname.c_str(), options_.opponentTimeoutSeconds);
  const Clock::time_point now = Clock::now();
  watch_ = PeerWatch{nickname, EscapeLocalpart(nickname) + "@" + server_->host + "/" + kResource, now, now, now};
}

void Session::LookAtPeer() {
  if (!watch_ || conn_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - watch_->lastLook > kOwnSleep) {
    watch_->lastAnswer = now;
    watch_->nextPing = now;
  }
  watch_->lastLook = now;
  const std::chrono::seconds timeout{options_.opponentTimeoutSeconds};
  if (now - watch_->lastAnswer >= timeout) return PeerSilent();
  if (now < watch_->nextPing) return;
  watch_->nextPing = now + std::clamp<Clock::duration>(timeout / 3, std::chrono::seconds(1), kLongestPingInterval);
  PingPeer();
}

void Session::PingPeer() {
  const std::string jid = watch_->jid;
  qCDebug(lcXmpp, "pinging %s", watch_->nickname.c_str());
  Request(jid, "get", Tag("ping", kPingNs), [this, jid](xmpp_stanza_t* answer) {
    qCDebug(lcXmpp, "iq-%s to the ping from %s", TypeOf(answer).c_str(), FromOf(answer).c_str());
    // Only the program itself answers with a result; an error comes from
    // the server when its connection is gone (or from a program that
    // knows no pings, which is no Meldora).
    if (watch_ && watch_->jid == jid && SameAccountName(FromOf(answer), jid) && TypeOf(answer) == "result")
      watch_->lastAnswer = Clock::now();
  });
}

void Session::PeerSilent() {
  const std::string nickname = watch_->nickname;
  watch_.reset();
  qCWarning(lcXmpp, "%s has not answered a ping for %d s", nickname.c_str(), options_.opponentTimeoutSeconds);
  EmitUser(gs::kPeerNotAnswering, nickname);
}

// ---- Rooms ----
//
// The player is in one room at a time. A room being entered stays apart until
// the server has let the player in (and, for a room the player made, until it
// carries its name), and only then is the old room left: a failed move leaves
// the player where it was, and nobody sees the player leave before the new
// room can be listed.

std::string Session::RoomJid(const std::string& room) const {
  return EscapeLocalpart(room) + "@" + kRoomService + server_->host;
}

bool Session::IsCurrentRoom(const std::string& jid) const { return room_ && SameAccountName(jid, room_->jid); }

bool Session::IsRoomBeingEntered(const std::string& jid) const {
  return entering_ && SameAccountName(jid, entering_->jid);
}

// The player's room nick is its account's name, so that the others can tell
// it by the account the room shows.
void Session::Enter(const std::string& room, Purpose purpose, int capacity, const std::string& partner) {
  if (entering_) LeaveRoom(*entering_);
  entering_ = Room{room, RoomJid(room), purpose, capacity, partner, ToXmlText(nickname_), false, false, {}};
  AskToEnter(*entering_);
}

void Session::AskToEnter(const Room& room) {
  qCDebug(lcXmpp, "entering room %s as %s", room.name.c_str(), room.ownNick.c_str());
  Send(Element(xmpp_presence_new(ctx_))
           .Set("to", room.jid + "/" + room.ownNick)
           .Add(Tag("x", kMucNs).Add(Tag("history").Set("maxstanzas", "0"))));
}

void Session::LeaveRoom(const Room& room) {
  qCDebug(lcXmpp, "leaving room %s", room.name.c_str());
  Send(Element(xmpp_presence_new(ctx_)).Set("type", "unavailable").Set("to", room.jid + "/" + room.ownNick));
}

// The room being entered becomes the player's room.
void Session::MoveIn() {
  if (room_) LeaveRoom(*room_);
  room_ = std::move(entering_);
  entering_.reset();
  qCInfo(lcXmpp, "in room %s", room_->name.c_str());
  Emit(gs::kEnteredRoom, room_->name);
}

void Session::WhenRoomExists(const std::string& room, std::function<void(bool exists)> then) {
  Request(RoomJid(room), "get", Tag("query", XMPP_NS_DISCO_INFO),
          [then = std::move(then)](xmpp_stanza_t* answer) { then(TypeOf(answer) == "result"); });
}

void Session::JoinRoom(const std::string& room) {
  if (phase_ != Phase::kOnline) return;
  if (IsCurrentRoom(RoomJid(room))) return Emit(gs::kEnteredRoomAgain, room);
  WhenRoomExists(room, [this, room](bool exists) {
    if (!exists) return Emit(gs::kCannotJoin, room);
    Enter(room, Purpose::kJoin, 0);
  });
}

void Session::CreateRoom(const std::string& room, int capacity) {
  if (phase_ != Phase::kOnline) return;
  WhenRoomExists(room, [this, room, capacity](bool exists) {
    if (exists) return Emit(gs::kMatchRoomExists, room);
    Enter(room, Purpose::kCreate, capacity);
  });
}

void Session::CreateMatchRoom(const std::string& room, const std::string& partner) {
  if (phase_ != Phase::kOnline) return;
  WhenRoomExists(room, [this, room, partner](bool exists) {
    if (exists) return Emit(gs::kMatchRoomExists, room);
    Enter(room, Purpose::kCreate, 2, partner);
  });
}

void Session::JoinMatchRoom(const std::string& room, const std::string& partner) {
  if (phase_ != Phase::kOnline) return;
  if (IsCurrentRoom(RoomJid(room))) return Emit(gs::kEnteredRoomAgain, room);
  WhenRoomExists(room, [this, room, partner](bool exists) {
    if (!exists) return Emit(gs::kCannotJoin, room);
    Enter(room, Purpose::kJoin, 0, partner);
  });
}

void Session::Presence(xmpp_stanza_t* stanza) {
  const Jid from = SplitJid(FromOf(stanza));
  const bool entering = IsRoomBeingEntered(from.bare());
  if (!entering && !IsCurrentRoom(from.bare())) return;
  Room& room = entering ? *entering_ : *room_;
  const std::string type = TypeOf(stanza);
  xmpp_stanza_t* mucUser = Child(stanza, "x", kMucUserNs);
  const std::vector<int> statuses = StatusCodes(mucUser);
  const bool unavailable = type == "unavailable" || type == "error";
  if (from.resource.empty() && type != "error") return;  // the room's own presence (some servers send one)
  if (type != "error" && !Has(statuses, kSelfPresence) && from.resource != room.ownNick)
    return OccupantPresence(room, FromXmlText(from.resource), mucUser, unavailable);
  if (unavailable) return Refused(entering, type == "error" ? stanza : nullptr);
  if (entering) Admitted(Has(statuses, kRoomCreated));
}

// Refused, or sent out of the room (by its owner, or the room went away). A
// room nick someone else holds is no reason to stay out: the others know the
// player by its account, so it comes in once more under its name and a "#"
// with a token nobody can have taken before.
void Session::Refused(bool entering, xmpp_stanza_t* error) {
  Room& room = entering ? *entering_ : *room_;
  const std::string condition = error != nullptr ? ErrorCondition(error) : "";
  if (entering && condition == "conflict" && !room.nickRetried) {
    room.nickRetried = true;
    room.ownNick = ToXmlText(nickname_) + "#" + UnpredictableToken(kNickTokenDigits);
    return AskToEnter(room);
  }
  qCInfo(lcXmpp, "%s room %s (%s)", entering ? "not let into" : "out of", room.name.c_str(),
         condition.empty() ? "no error" : condition.c_str());
  GameServerEvent event = PlainEvent(gs::kCannotJoin, room.name);
  event.condition = condition;
  (entering ? entering_ : room_).reset();
  Post(std::move(event));
}

void Session::Admitted(bool created) {
  const std::string name = entering_->name;
  if (entering_->purpose == Purpose::kCreate && !created) {  // someone was quicker
    LeaveRoom(*entering_);
    entering_.reset();
    return Emit(gs::kMatchRoomExists, name);
  }
  if (entering_->purpose == Purpose::kJoin && created) {  // it went away meanwhile: joining made it anew
    Request(entering_->jid, "set", Tag("query", kMucOwnerNs).Add(Tag("destroy")), nullptr);
    entering_.reset();
    return Emit(gs::kCannotJoin, name);
  }
  if (!created) {
    // A match room that someone else made, or that the partner does not hold: a squatter's.
    if (!entering_->partner.empty() && !PartnerOwns(*entering_)) return GiveUpEntering();
    return MoveIn();
  }
  entering_->owned = true;
  Configure();
}

void Session::GiveUpEntering() {
  qCInfo(lcXmpp, "giving up room %s: it is not the match room it should be", entering_->name.c_str());
  LeaveRoom(*entering_);
  const std::string name = entering_->name;
  entering_.reset();
  Emit(gs::kCannotJoin, name);
}

// The partner owns the room, and no one else has a say in it.
bool Session::PartnerOwns(const Room& room) const {
  bool owns = false;
  for (const Occupant& occupant : room.occupants) {
    if (occupant.affiliation != "owner" && occupant.affiliation != "admin") continue;
    if (occupant.account.empty() || !SameAccountName(occupant.account, room.partner)) return false;
    owns = owns || occupant.affiliation == "owner";
  }
  return owns;
}

void Session::Configure() {
  Element form = Tag("x", kDataFormsNs);
  form.Set("type", "submit");
  const auto field = [&](const char* var, const std::string& value) {
    form.Add(Tag("field").Set("var", var).Add(Tag("value").Text(value)));
  };
  field("FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
  field("muc#roomconfig_roomname", ToXmlText(entering_->name));
  field("muc#roomconfig_publicroom", "1");
  field("muc#roomconfig_whois", "anyone");
  field("muc#roomconfig_persistentroom", "0");
  if (entering_->capacity > 0) field("muc#roomconfig_maxusers", std::to_string(entering_->capacity));
  const bool matchRoom = !entering_->partner.empty();
  if (matchRoom) {
    field("muc#roomconfig_membersonly", "1");
    field("muc#roomconfig_allowinvites", "0");
  }
  const std::string jid = entering_->jid;
  Request(jid, "set", Tag("query", kMucOwnerNs).Add(form),
          [this, jid, matchRoom](xmpp_stanza_t* answer) {
            if (!IsRoomBeingEntered(jid)) return;
            if (!matchRoom) return MoveIn();
            // A match room that would let anyone in is no match room.
            if (TypeOf(answer) != "result") return GiveUpEntering();
            AdmitPartner();
          });
}

// The partner becomes the match room's one member, so that only the two players can enter.
void Session::AdmitPartner() {
  const std::string jid = entering_->jid;
  Request(jid, "set",
          Tag("query", kMucAdminNs)
              .Add(Tag("item").Set("affiliation", "member").Set("jid", EscapeLocalpart(entering_->partner) + "@" + server_->host)),
          [this, jid](xmpp_stanza_t* answer) {
            if (!IsRoomBeingEntered(jid)) return;
            if (TypeOf(answer) != "result") return GiveUpEntering();
            MoveIn();
          });
}

// Servers without a room size of their own (prosody) leave it to the owner.
bool Session::Full(const Room& room) const {
  return room.owned && room.capacity > 0 && static_cast<int>(room.occupants.size()) + 1 >= room.capacity;
}

// The player behind a room nick: the nick is the account's name, or (when
// someone else held that) the name with "#" and a token behind it. Any other
// nick is nobody the game knows, and so is an account no player can have.
std::string Session::OccupantName(const std::string& nick, const std::string& account) const {
  if (!IsValidNickname(account)) return "";
  if (SameAccountName(nick, account)) return nick;
  const bool withToken = nick.size() > account.size() + 1 && nick[account.size()] == '#' &&
                         SameAccountName(nick.substr(0, account.size()), account);
  return withToken ? nick.substr(0, account.size()) : "";
}

void Session::OccupantPresence(Room& room, const std::string& nick, xmpp_stanza_t* mucUser, bool unavailable) {
  const bool current = room_ && &room == &*room_;
  auto& occupants = room.occupants;
  const auto known = std::find_if(occupants.begin(), occupants.end(), [&](const Occupant& o) { return o.nick == nick; });
  xmpp_stanza_t* item = Child(mucUser, "item");
  if (unavailable) {
    if (known == occupants.end()) return;
    const std::string name = current ? known->name : "";
    occupants.erase(known);
    if (!name.empty()) EmitUser(gs::kUserLeft, name);
    return;
  }
  if (known != occupants.end()) {  // a change of status, or of its say in the room
    if (item != nullptr) known->affiliation = Attribute(item, "affiliation");
    return;
  }
  if (Full(room)) {
    Request(room.jid, "set",
            Tag("query", kMucAdminNs)
                .Add(Tag("item").Set("nick", ToXmlText(nick)).Set("role", "none").Add(Tag("reason").Text("The room is full."))),
            nullptr);
    return;
  }
  // In a room that shows its occupants' accounts, a name nobody can fake.
  const Jid jid = SplitJid(Attribute(item, "jid"));
  const std::string account =
      !jid.node.empty() && SameAccountName(jid.domain, server_->host) ? UnescapeLocalpart(jid.node) : "";
  Occupant occupant{nick, account, OccupantName(nick, account), Attribute(item, "affiliation")};
  occupants.push_back(occupant);
  // Those already there when the player comes in arrive with the user list.
  if (!occupant.name.empty() && current) EmitUser(gs::kUserEntered, occupant.name);
}

void Session::GetUserList(const std::string& room) {
  if (phase_ != Phase::kOnline) return;
  if (IsCurrentRoom(RoomJid(room))) {
    Emit(gs::kUserListStart, room);
    EmitUser(gs::kUserListItem, nickname_);
    for (const Occupant& occupant : room_->occupants)
      if (!occupant.name.empty()) EmitUser(gs::kUserListItem, occupant.name);
    return;
  }
  // A room the player is not in shows only room nicks.
  Request(RoomJid(room), "get", Tag("query", XMPP_NS_DISCO_ITEMS), [this, room](xmpp_stanza_t* answer) {
    Emit(gs::kUserListStart, room);
    for (xmpp_stanza_t* item = FirstChild(Child(answer, "query")); item != nullptr;
         item = xmpp_stanza_get_next(item)) {
      const std::string nick = FromXmlText(SplitJid(Attribute(item, "jid")).resource);
      if (xmpp_stanza_is_tag(item) && IsValidNickname(nick)) EmitUser(gs::kUserListItem, nick);
    }
  });
}

void Session::GetAllRooms() {
  if (phase_ != Phase::kOnline) return;
  Request(kRoomService + server_->host, "get", Tag("query", XMPP_NS_DISCO_ITEMS),
          [this](xmpp_stanza_t* answer) {
            Emit(gs::kRoomListStart, "");
            for (xmpp_stanza_t* item = FirstChild(Child(answer, "query")); item != nullptr;
                 item = xmpp_stanza_get_next(item)) {
              if (!xmpp_stanza_is_tag(item)) continue;
              Emit(gs::kRoomListItem, ListedRoomName(Attribute(item, "name"), SplitJid(Attribute(item, "jid")).node));
            }
            Emit(gs::kRoomListEnd, "");
          });
}

}  // namespace meldora::xmpp
