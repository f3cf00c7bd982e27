/*
 * Drives network tests against a real private game server. RunUntil is the single waiting loop: it
 * spins the Qt event loop and pumps every live RawClient until a condition holds or the time runs
 * out. RecordingClient wraps a GameServer and appends each delivered event to a list with a
 * parallel taken flag. WaitFor and CollectUntil consume those events in order of arrival, so each
 * event is matched once. RawClient is a libstrophe connection kept in a static list so RunUntil
 * can pump it, and it stores incoming stanzas as text for tests to search.
 */
#include "network_harness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <sstream>

namespace meldora::testing_support {

namespace {

// The list of live raw clients: each constructor adds itself before connecting and the destructor
// removes it, so PumpAll reaches every client that still exists.
std::vector<RawClient*>& RawClients() {
  static std::vector<RawClient*> clients;
  return clients;
}

}  // namespace

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    // The deadline is checked only between waits, so a call can overrun patience by about one
    // pass.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Wakes for the next event, or after a moment for the raw clients.
    QTimer::singleShot(2, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RawClient::PumpAll();
  }
  return true;
}

std::string Describe(const std::vector<Event>& events) {
  std::ostringstream out;
  for (const Event& event : events) {
    out << "  " << event.code << " ";
    for (const char c : event.text) {
      // Event texts end in "\r", which WaitFor appends when comparing; printing it escaped keeps
      // the failure message readable.
      if (c == '\r')
        out << "\\r";
      else
        out << c;
    }
    out << "\n";
  }
  return out.str();
}

RecordingClient::RecordingClient(GameServerOptions options) : api_(std::make_unique<GameServer>(std::move(options))) {
  // Both vectors grow together, so taken_ always has the same length as events_.
  api_->SetEventSink([this](const GameServerEvent& event) {
    events_.emplace_back(event);
    taken_.push_back(false);
  });
}

Event RecordingClient::WaitFor(int code, const std::optional<std::string>& text, std::chrono::milliseconds patience) {
  size_t found = 0;
  // On success, found is left at the matching index; the text is compared with "\r" appended, so
  // "Ann" matches a recorded "Ann\r".
  const auto match = [&] {
    for (found = 0; found < events_.size(); ++found)
      if (!taken_[found] && events_[found].code == code && (!text || events_[found].text == *text + "\r")) return true;
    return false;
  };
  if (!RunUntil(match, patience)) {
    ADD_FAILURE() << "no event " << code << (text ? " " + *text : "") << " came; the events were:\n"
                  << Describe(events_);
    // A default Event has code 0 and empty text.
    return {};
  }
  taken_[found] = true;
  return events_[found];
}

std::vector<Event> RecordingClient::CollectUntil(int code, std::chrono::milliseconds patience) {
  // The index of the oldest event not yet taken; when every event is taken it equals
  // taken_.size().
  const size_t first = static_cast<size_t>(std::find(taken_.begin(), taken_.end(), false) - taken_.begin());
  const Event last = WaitFor(code, std::nullopt, patience);
  std::vector<Event> collected;
  for (size_t i = first; i < events_.size(); ++i) {
    // Events taken earlier are skipped, except last itself, which WaitFor has just marked as
    // taken.
    if (taken_[i] && !(events_[i] == last)) continue;
    taken_[i] = true;
    collected.push_back(events_[i]);
    if (events_[i] == last) break;
  }
  return collected;
}

void RecordingClient::Enter(const PrivateGameServer& server, const std::string& nickname, const std::string& password) {
  ASSERT_EQ(api_->GS_Connect(server.domain(), server.port()), 0);
  api_->GS_Login(nickname, password, "Meldora501");
  // The result is not checked here; the WaitFor calls below fail the test if neither event came.
  RunUntil([this] {
    return std::any_of(events_.begin(), events_.end(),
                       [](const Event& e) { return e.code == gs::kUnknownUser || e.code == gs::kLoginAccepted; });
  });
  // The unknown-user event is consumed first, then the nickname is registered with the same
  // password, after which a login acceptance is expected.
  if (std::any_of(events_.begin(), events_.end(), [](const Event& e) { return e.code == gs::kUnknownUser; })) {
    WaitFor(gs::kUnknownUser);
    api_->GS_Register(nickname, password, "Meldora501");
  }
  WaitFor(gs::kLoginAccepted, nickname);
  WaitFor(gs::kEnteredRoom, "LOBBY-Meldora501");
}

RawClient::RawClient(const PrivateGameServer& server, const std::string& user, const std::string& password,
                     bool existingAccount, const std::string& resource)
    : jid_(user + "@" + server.domain() + "/" + resource) {
  // The account is created on the server before connecting, unless an existing one is meant.
  if (!existingAccount) server.AddAccount(user, password);
  xmpp_initialize();
  ctx_ = xmpp_ctx_new(nullptr, nullptr);
  conn_ = xmpp_conn_new(ctx_);
  xmpp_conn_set_jid(conn_, jid_.c_str());
  xmpp_conn_set_pass(conn_, password.c_str());
  RawClients().push_back(this);
  xmpp_connect_client(conn_, "127.0.0.1", static_cast<unsigned short>(server.port()), &OnConnection, this);
  // Waits until the connection handler reports either outcome.
  RunUntil([this] { return connected_ || closed_; });
  if (!connected_) {
    // With an existing account a failed login is no test failure, so a test can check loggedIn()
    // after a rejected password.
    if (!existingAccount) ADD_FAILURE() << "the raw client " << jid_ << " could not log in";
    return;
  }
  // Messages to the bare address reach only a client that is present: wait for the server's echo.
  Send("<presence/>");
  if (WaitForStanza({"<presence", "from=\"" + jid_ + "\""}).empty()) ADD_FAILURE() << jid_ << " is not present";
}

RawClient::~RawClient() {
  // The client leaves the list before its context is freed, so PumpAll never runs a released
  // context.
  RawClients().erase(std::find(RawClients().begin(), RawClients().end(), this));
  xmpp_conn_release(conn_);
  xmpp_ctx_free(ctx_);
}

void RawClient::OnConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
  auto* client = static_cast<RawClient*>(self);
  // Any event other than connect counts as closed, so a later disconnect also clears connected_.
  client->connected_ = event == XMPP_CONN_CONNECT;
  client->closed_ = !client->connected_;
  // The null filters register the handler for every stanza, and it is added only once the
  // connection is up.
  if (client->connected_) xmpp_handler_add(conn, &OnStanza, nullptr, nullptr, nullptr, self);
}

int RawClient::OnStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* self) {
  char* text = nullptr;
  size_t length = 0;
  auto* client = static_cast<RawClient*>(self);
  if (xmpp_stanza_to_text(stanza, &text, &length) == XMPP_EOK) {
    client->received_.emplace_back(text, length);
    xmpp_free(client->ctx_, text);
  }
  // Returning 1 keeps the handler installed in libstrophe; returning 0 would remove it after this
  // stanza.
  return 1;
}

void RawClient::Send(const std::string& xml) {
  xmpp_send_raw(conn_, xml.data(), xml.size());
  // Pumps every client at once, so the queued data is written without waiting for the next
  // RunUntil.
  PumpAll();
}

std::string RawClient::WaitForStanza(const std::vector<std::string>& parts, std::chrono::milliseconds patience) {
  const auto found = FindStanza(parts, patience);
  // An empty string means nothing matched within the time given.
  return found != received_.end() ? *found : std::string();
}

std::string RawClient::TakeStanza(const std::vector<std::string>& parts, std::chrono::milliseconds patience) {
  const auto found = FindStanza(parts, patience);
  if (found == received_.end()) return {};
  std::string stanza = std::move(*found);
  received_.erase(found);
  return stanza;
}

std::vector<std::string>::iterator RawClient::FindStanza(const std::vector<std::string>& parts,
                                                         std::chrono::milliseconds patience) {
  const auto holdsParts = [&](const std::string& stanza) {
    return std::all_of(parts.begin(), parts.end(),
                       [&](const std::string& part) { return stanza.find(part) != std::string::npos; });
  };
  // RunUntil's result is ignored, and the search below decides the outcome, returning end() after
  // a timeout.
  RunUntil([&] { return std::any_of(received_.begin(), received_.end(), holdsParts); }, patience);
  return std::find_if(received_.begin(), received_.end(), holdsParts);
}

void RawClient::PumpAll() {
  // Each client gets at most 1 ms per pass, so one pump never blocks for long.
  for (RawClient* client : RawClients()) xmpp_run_once(client->ctx_, 1);
}

}  // namespace meldora::testing_support
