// The driver's network play and its waits: the lobby, the match chat,
// disconnecting, waiting for a printed line, and the autoplayed seat.
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <map>
#include <sstream>

#include "script_runner.h"
#include "services/netplay/network_texts.h"

namespace meldora {

namespace {

// The time-out of wait and play-until when SECONDS is left out, and of the lobby's own waits.
constexpr double kDefaultWaitSeconds = 30;
// The longest one wait on the event loop may block, so that done and the deadline are checked at
// least this often.
constexpr int kLoopSliceMs = 50;

LineResult Bad(const std::string& message) { return {LineStatus::BadInput, message}; }

// The whole text must be a number of seconds from 0 up: "1.5" passes, "2s" and "-1" fail. stod's
// exceptions for text that is no number or too large become false.
bool ParseSeconds(const std::string& text, double& seconds) {
  try {
    size_t used = 0;
    seconds = std::stod(text, &used);
    return used == text.size() && seconds >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

// The text after the command word, as written (blanks included).
std::string RestOfLine(const std::string& line, const std::string& command) {
  // The text starts after the first occurrence of the command word; leading blanks are skipped and
  // trailing blanks, CR and tabs are cut, so "chat  hi there " gives "hi there" with its inner
  // blank.
  const size_t start = line.find(command) + command.size();
  const size_t first = line.find_first_not_of(' ', start);
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \r\t") - first + 1);
}

}  // namespace

// wait, run, autoplay and play-until are handled first because they work in local games too; the
// rest need the network part. Any other word that gets past them is taken as disconnect.
LineResult ScriptRunner::NetworkCommand(const Words& w, const std::string& line) {
  const std::string& command = w[0];
  if (command == "wait") return Wait(w);
  if (command == "run") return RunFor(w);
  if (command == "autoplay") return Autoplay(w);
  if (command == "play-until") return PlayUntil(w);
  if (!network_) return Bad("network play needs the game-server client, which this driver lacks");
  if (command == "lobby") return LobbyCommand(w);
  if (command == "chat") return Chat(RestOfLine(line, "chat"));
  if (command == "net-stats") return NetStats(w);
  if (w.size() != 1) return Bad("disconnect takes no arguments");
  network_->DisconnectCommand();
  return {};
}

LobbyFields ScriptRunner::Fields(int lobbyType, const std::string& privateRoom) const {
  return {parts_.nickname, privateRoom, lobbyType};
}

// Each subcommand checks its own word count, and anything that fits none of them falls to the last
// message.
LineResult ScriptRunner::LobbyCommand(const Words& w) {
  Lobby& lobby = network_->lobby();
  const std::string what = w.size() > 1 ? w[1] : "";
  if (what == "login") {
    static const std::map<std::string, int> types = {
        {"fun", kJustForFun}, {"competition", kCompetition}, {"private", kPrivateRoom}};
    const std::string typeWord = w.size() > 2 ? w[2] : "fun";
    const auto type = types.find(typeWord);
    // private needs exactly four words (lobby login private ROOM); fun and competition allow at
    // most three. "lobby login" alone means fun, and "lobby login private" is refused.
    const bool privateNamed = type != types.end() && type->second == kPrivateRoom ? w.size() == 4 : w.size() <= 3;
    if (type == types.end() || !privateNamed) return Bad("lobby login takes fun, competition or private ROOM");
    if (parts_.nickname.empty()) return Bad("lobby login needs a nickname: --nick NAME");
    // The room name is unescaped, so a blank in it is written \s.
    const LobbyFields fields = Fields(type->second, w.size() == 4 ? Unescape(w[3]) : "");
    // The lobby's host is only replaced when the options or settings name one.
    if (!parts_.serverHost.empty()) {
      lobby.serverHost = parts_.serverHost;
      lobby.serverPort = parts_.serverPort;
    }
    // With the lobby window open the login goes out directly; otherwise the lobby is opened and
    // asked to log in.
    if (network_->lobbyWindowOpen()) lobby.Login(fields);
    else network_->OpenLobby(fields, true);
    // Ends in the lobby room or offline and no longer busy, which covers a failed login too.
    // Success and failure both return done; the printed lobby and net lines tell them apart.
    return RunUntil(
        [&lobby] {
          return (lobby.state == kInLobby && lobby.inLobbyRoom) || (lobby.state == kOffline && !lobby.busy());
        },
        kDefaultWaitSeconds);
  }
  if (what == "invite" && w.size() == 3) {
    if (lobby.state != kInLobby) return Bad("lobby invite needs to be in the lobby: lobby login first");
    lobby.Invite(Unescape(w[2]));
    // Ends when the lobby leaves the inviting state: the match started or the invitation ended.
    return RunUntil([&lobby] { return lobby.state != kInviting; }, kDefaultWaitSeconds);
  }
  if (what == "logout" && w.size() == 2) {
    lobby.Logout();
    return RunUntil([&lobby] { return lobby.state == kOffline; }, kDefaultWaitSeconds);
  }
  // The lobby window hidden, the player still available; and shown again.
  if (what == "hide" && w.size() == 2) {
    if (network_->lobbyWindowOpen()) network_->LobbyClosed(false);
    return {};
  }
  if (what == "show" && w.size() == 2) {
    if (!network_->lobbyWindowOpen()) network_->OpenLobby(Fields(lobby.lobbyType, ""), false);
    return {};
  }
  return Bad("lobby takes login [fun|competition|private ROOM], invite NICK, logout, hide or show");
}

LineResult ScriptRunner::Chat(const std::string& text) {
  if (text.empty()) return Bad("chat takes a text");
  // A match's chat comes first; the lobby chat is used only outside a match.
  if (game_.state.networkRole != NetworkRole::None) network_->SendChat(Unescape(text));
  else if (network_->lobby().state == kInLobby) network_->lobby().SendChat(Unescape(text));
  else return Bad("chat needs a match or the lobby");
  return {};
}

LineResult ScriptRunner::Wait(const Words& w) {
  double seconds = kDefaultWaitSeconds;
  if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !ParseSeconds(w[2], seconds)))
    return Bad("wait takes TEXT [SECONDS] (a blank in TEXT is written \\s)");
  const std::string text = Unescape(w[1]);
  // A reference to the log's own vector, so lines printed while RunUntil runs are seen by the
  // check.
  const std::vector<std::string>& lines = log_.lines();
  const LineResult result = RunUntil(
      [&] {
        // waitedLines_ survives between waits, so each printed line can satisfy one wait at most.
        // A match at index 5 leaves it at 6, and the next wait starts there; a line printed before
        // the wait command but after the last match still counts.
        for (; waitedLines_ < lines.size(); ++waitedLines_)
          if (lines[waitedLines_].find(text) != std::string::npos) {
            // The return skips the loop's own increment, so the matched line is stepped past here.
            ++waitedLines_;
            return true;
          }
        return false;
      },
      seconds);
  if (result.status == LineStatus::TimedOut) return {LineStatus::TimedOut, "no line with '" + text + "' came"};
  return result;
}

// The program runs (its events, the autoplayed seat) for a while, whatever happens meanwhile.
LineResult ScriptRunner::RunFor(const Words& w) {
  // done never holds, so this ends on the deadline, made a success here, or earlier if the game
  // stops or quits.
  double seconds = 0;
  if (w.size() != 2 || !ParseSeconds(w[1], seconds)) return Bad("run takes SECONDS");
  const LineResult result = RunUntil([] { return false; }, seconds);
  return result.status == LineStatus::TimedOut ? LineResult{} : result;
}

// -1 is the off level; AutoplayMayMove treats any negative level as off.
LineResult ScriptRunner::Autoplay(const Words& w) {
  static const std::map<std::string, int> levels = {
      {"off", -1}, {"beginner", kBeginner}, {"advanced", kAdvanced}, {"expert", kExpert}};
  const auto it = w.size() == 2 ? levels.find(w[1]) : levels.end();
  if (it == levels.end()) return Bad("autoplay takes off, beginner, advanced or expert");
  autoplayLevel_ = it->second;
  return {};
}

LineResult ScriptRunner::PlayUntil(const Words& w) {
  double seconds = kDefaultWaitSeconds;
  const bool handOver = w.size() > 1 && w[1] == "hand-over";
  const bool gameOver = w.size() > 1 && w[1] == "game-over";
  if (!(handOver || gameOver) || w.size() > 3 || (w.size() == 3 && !ParseSeconds(w[2], seconds)))
    return Bad("play-until takes hand-over or game-over, and [SECONDS]");
  // The counts are taken now, so only a hand scored or a game ended after this command counts.
  const int hands = host_.handsScored();
  const int games = host_.gamesOver();
  const LineResult result = RunUntil(
      [&] { return gameOver ? host_.gamesOver() > games : host_.handsScored() > hands; }, seconds);
  if (result.status == LineStatus::TimedOut) return {LineStatus::TimedOut, "play-until " + w[1] + ": not reached"};
  return result;
}

// A hand must lie on the table before the seat moves, in a match a hand of the match.
bool ScriptRunner::AutoplayMayMove() {
  // No move while autoplay is off, a quit is pending, no hand is dealt, or it is not the human
  // seat's turn to start.
  const GameState& s = game_.state;
  if (autoplayLevel_ < 0 || host_.quitRequested() || !TableDealt(s) || !SeatAutoplay::HumanToStartTurn(s))
    return false;
  return !s.networkGameActive || (network_ && network_->MatchHandOnTable());
}

// Each pass checks in this order: a stop, done, a quit, the deadline. done comes before the
// deadline, so with zero seconds it is still checked once. Then one autoplayed turn or one slice
// of events.
LineResult ScriptRunner::RunUntil(const std::function<bool()>& done, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Without the network part there is no loop: if no autoplayed turn is due, the wait ends at once
  // as timed out, so run returns at once and wait fails unless moves keep printing lines.
  EventLoop* loop = network_ ? parts_.loop : nullptr;
  for (;;) {
    if (!stopped_.empty()) return {LineStatus::Stopped, stopped_};
    if (done()) return {};
    if (host_.quitRequested()) return {LineStatus::Quit, ""};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return {LineStatus::TimedOut, ""};
    // One turn at a time, so the loop runs between turns.
    if (AutoplayMayMove()) autoplay_.PlayTurn(game_, autoplayLevel_);
    else if (loop) loop->WaitForEvents(static_cast<int>(std::min<long long>(left, kLoopSliceMs)));
    else return {LineStatus::TimedOut, ""};
  }
}

// net-stats sent=N received=N round-trips=N median-ms=X p99-ms=X ms=A,B,...
LineResult ScriptRunner::NetStats(const Words& w) {
  if (w.size() != 1) return Bad("net-stats takes no arguments");
  const MatchTraffic& t = network_->traffic();
  // A sorted copy gives the quantiles; the ms= list prints the times in their own order.
  std::vector<double> ms = t.roundTripsMs;
  std::sort(ms.begin(), ms.end());
  // The quantile is the element at index floor(q × (n−1)): with 5 round trips the median is index
  // 2 and p99 is floor(3.96) = 3. With none, both print 0.
  const auto at = [&ms](double q) {
    return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  std::ostringstream line;
  line << std::fixed << std::setprecision(3) << "net-stats sent=" << t.sent << " received=" << t.received
       << " round-trips=" << ms.size() << " median-ms=" << at(0.5) << " p99-ms=" << at(0.99) << " ms=";
  for (size_t i = 0; i < t.roundTripsMs.size(); ++i) line << (i ? "," : "") << t.roundTripsMs[i];
  out_ << line.str() << '\n';
  return {};
}

// Autoplay is turned off first, so the RunUntil below moves no seat.
void ScriptRunner::Finish() {
  autoplayLevel_ = -1;
  // Nothing to close without a network part or when already offline.
  if (!network_ || network_->lobby().state == kOffline) return;
  network_->Disconnect();
  // Lets the library send what is still queued before the program ends.
  RunUntil([] { return false; }, 0.2);
}

}  // namespace meldora
