#pragma once

#include <strophe.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/xmpp/xmpp_game_server.h"
#include "support/game_server_fixture.h"

namespace meldora::testing_support {

using std::chrono_literals::operator""s;

// Runs the Qt event loop and every raw client until done() holds or the time is up.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = 15s);

// An event as recorded; events are told apart by what the library has
// always reported, the code and the text.
struct Event {
  Event(int code_ = 0, std::string text_ = {}) : code(code_), text(std::move(text_)) {}
  explicit Event(const GameServerEvent& event)
      : code(event.code), text(event.text), sender(event.sender), message(event.message) {}
  bool operator==(const Event& other) const { return code == other.code && text == other.text; }

  int code;
  std::string text;
  std::string sender;  // as the server vouches for it
  std::string message;
};
std::string Describe(const std::vector<Event>& events);

// A GameServer as the lobby uses it, with every event it delivers recorded.
class RecordingClient {
 public:
  explicit RecordingClient(GameServerOptions options = {});

  GameServer& api() { return *api_; }
  const std::vector<Event>& events() const { return events_; }

  // The first event with that code (and that text, "\r" added) not yet waited
  // for; fails the test and gives code 0 when none comes in time.
  Event WaitFor(int code, const std::optional<std::string>& text = std::nullopt,
                std::chrono::milliseconds patience = 15s);
  // Every event not yet waited for up to and including the next one with that code.
  std::vector<Event> CollectUntil(int code, std::chrono::milliseconds patience = 15s);

  // Connects, logs in (registering the nickname when the server does not know it)
  // and waits for the entry room.
  void Enter(const PrivateGameServer& server, const std::string& nickname, const std::string& password = "secret-1");

 private:
  std::unique_ptr<GameServer> api_;
  std::vector<Event> events_;
  std::vector<bool> taken_;
};

// An independent XMPP client (libstrophe in the test's thread) that speaks
// raw stanzas, to check the wire from the outside.
class RawClient {
 public:
  // Registers the account first unless it is an existing one; logs in and is present.
  RawClient(const PrivateGameServer& server, const std::string& user, const std::string& password,
            bool existingAccount = false, const std::string& resource = "raw");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void Send(const std::string& xml);
  // The first stanza received that contains every one of the parts; empty after the time is up.
  std::string WaitForStanza(const std::vector<std::string>& parts, std::chrono::milliseconds patience = 15s);
  // The same, taken out: the next call finds the next one.
  std::string TakeStanza(const std::vector<std::string>& parts, std::chrono::milliseconds patience = 15s);
  const std::string& jid() const { return jid_; }
  bool loggedIn() const { return connected_; }

  static void PumpAll();

 private:
  std::vector<std::string>::iterator FindStanza(const std::vector<std::string>& parts,
                                                std::chrono::milliseconds patience);
  static int OnStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* self);
  static void OnConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                           void* self);

  std::string jid_;
  xmpp_ctx_t* ctx_ = nullptr;
  xmpp_conn_t* conn_ = nullptr;
  bool connected_ = false;
  bool closed_ = false;
  std::vector<std::string> received_;
};

}  // namespace meldora::testing_support
