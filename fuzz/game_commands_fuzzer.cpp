// libFuzzer target: any bytes as the peer's commands in a match, after a
// real deal. Every event is a private command from the opponent (events are
// cut at carriage returns), or the envelope beside one when it starts with
// byte 1; after each one all 108 cards must lie somewhere, each exactly once,
// and nothing may stop the game.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "core/players/seats.h"
#include "core/players/strategy.h"
#include "services/netplay/network_play.h"

namespace {

using namespace meldora;

class Loop : public EventLoop {
 public:
  void Post(std::function<void()> call) override { queue_.push_back(std::move(call)); }
  void ProcessEvents() override { RunAll(); }
  void WaitForEvents(int) override { RunAll(); }
  void RunAll() {
    for (int ran = 0; !queue_.empty() && ran < 100000; ++ran) {
      std::function<void()> call = std::move(queue_.front());
      queue_.pop_front();
      call();
    }
  }

 private:
  std::deque<std::function<void()>> queue_;
};

// The server side is not under test: every call goes nowhere.
class Nowhere : public GameServerApi {
 public:
  void SetEventSink(EventSink) override {}
  int GS_Connect(const std::string&, int) override { return -1; }
  void GS_Login(const std::string&, const std::string&, const std::string&) override {}
  void GS_Register(const std::string&, const std::string&, const std::string&) override {}
  void GS_Disconnect() override {}
  void GS_GetMOTD() override {}
  void GS_GetUserList(const std::string&) override {}
  void GS_GetAllRooms(const std::string&) override {}
  void GS_CreateRoom(const std::string&, const std::string&) override {}
  void GS_JoinRoom(const std::string&) override {}
  void GS_CreateMatchRoom(const std::string&, const std::string&) override {}
  void GS_JoinMatchRoom(const std::string&, const std::string&) override {}
  void GS_PublicMessage(const std::string&) override {}
  void GS_PrivateGameCommand(const std::string&, const std::string&) override {}
  void GS_EnvelopedCommand(const std::string&, const std::string&, const Envelope&) override {}
  void GS_WatchPeer(const std::string&) override {}
};

class NoWeb : public HttpClient {
 public:
  void Get(const std::string&, const ProxySettings&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
};

bool EveryCardOnce(const GameState& s) {
  const CardKinds kinds =
      KindsOf({&s.stock, &s.discardPile, &s.opponentHand, &s.humanHand, &s.opponentMelds, &s.humanMelds});
  for (int kind = kFirstCardKind; kind < static_cast<int>(kinds.size()); ++kind)
    if (kinds[kind] != (kind / 2 == kJoker ? 2 : 1)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Host host;
  Random random(size);
  Game g(host, random, PlayComputerTurn);
  Loop loop;
  Nowhere server;
  NoWeb web;
  NetworkHost shown;
  const LobbyServices lobby{server, loop, shown, host, web, [] { return std::string(); }, [] { return ProxySettings{}; },
                            [] { return std::string(); }, [](const std::string&) {}};
  MatchServices match;
  match.storedRules = [] { return RuleSettings{}; };
  match.stopped = [](const std::string&) { std::abort(); };
  NetworkPlay play(g, lobby, match);

  // A match after its handshake: this side dealt the hand (the first byte
  // decides who draws first), and the peer plays.
  GameState& s = g.state;
  s.options.showTurns = false;
  s.options.delayMs = 0;
  s.options.level = kNetworkLevel;
  s.networkGameActive = true;
  s.networkRole = NetworkRole::Inviter;
  s.ownName = "me";
  s.opponentName = "peer";
  play.lobby().state = kPlaying;
  s.humanStartsNext = !bytes.empty() && (bytes[0] & 1);
  SetColumnOrigins(s);
  DealHand(g, false);

  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = bytes.find('\r', start);
    // An event that starts with byte 1 is an envelope, anything else a command.
    const std::string event = bytes.substr(start, end - start);
    const bool envelope = !event.empty() && event[0] == '\x01';
    play.OnServerEvent(envelope ? UserEvent(gs::kCommandEnvelope, "peer", event.substr(1))
                                : UserEvent(gs::kPrivateCommand, "peer", event));
    loop.RunAll();
    if (!EveryCardOnce(s)) std::abort();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
