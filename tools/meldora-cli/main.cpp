// meldora-cli: the headless driver of the game.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>

#include <charconv>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_options.h"
#include "script_runner.h"
#include "selfplay_command.h"
#include "services/http/network_settings.h"
#include "services/http/qt_event_loop.h"
#include "services/http/qt_http_client.h"
#include "services/logging/store_logging.h"
#include "services/netplay/web_server.h"
#include "settings_command.h"
#include "state_view.h"
#include "store/paths.h"
#include "store/secret_store.h"
#include "store/settings_store.h"
#include "store/store_start.h"
#include "version.h"
#ifdef MELDORA_GAME_SERVER
#include "services/keyring/keyring_secret_store.h"
#include "services/xmpp/xmpp_game_server.h"
#endif

namespace {

// The help text: printed to standard output for --help, and to standard error after a command line
// the parser rejects. The exit statuses it lists are the ones ParseDriverOptions and RunScript
// return.
constexpr const char* kUsage = R"(Usage: meldora-cli [--seed N] [--server HOST[:PORT]] [--nick NAME] [SCRIPT]
       meldora-cli selfplay --games N --levels A,B [--seed S] [--rules NAME=VALUE,...|hoyle]
                            [--aggression N] [--budget-ms N | --nodes N] [--json]
       meldora-cli settings [--machine] get PATH | set PATH VALUE [--string] | delete PATH
                            | delete-key NAME | list [KEY]
       meldora-cli --help | --version

Plays Meldora without a window. The human seat follows the script's commands
(one per line, '#' starts a comment); SCRIPT defaults to standard input. Every
effect of the game prints one line. Typed at a terminal, the table is shown
after each command.

Commands:
  rules NAME=VALUE ...        set rule options (0/1; 1/2 for canastasToGoOut, cardsPerDraw)
  option NAME=VALUE ...       discardClicks=1|2 showTurns=0|1 delayMs=N aggression=N resolution=0..3
  opponent script|beginner|advanced|expert
  new                         start a new game (totals to 0) and deal
  deal [first=human|computer] [stock=CARD,CARD,...]
                              deal a hand; stock= fixes the stock from the top down
  draw | take                 click the stock | the discard pile
  meld CARD [shift|ctrl]      left click on a card of your hand
  add COLUMN [shift]          left click on your meld column (4..9, 10, J, Q, K, A, W)
  discard CARD                right click(s) on a card of your hand
  discard-red-three CARD      right click on one of your melded red threes
  end-hand | undo | undo-all
  key KEY [shift] [ctrl]      F2 F6 F7 F8 F9 F10 Esc Ctrl+F11 2..9 0 J Q K A W
  peer TOKEN [FIELD ...]      apply a network command to the opponent's seat
  answer yes|no|TEXT          answer the next question or input box (the invitation question too)
  save FILE | load FILE       the Save and Load commands with FILE chosen
  state | show                the state as JSON | the table as text
  hint [nodes=N]              the search player's suggestion for your next move
  review [nodes=N]            your decisions in the last hand weighed by the search, one line each

Network play (--server names the game server, else the web server does;
--nick the nickname, else the stored one):
  lobby login [fun|competition|private ROOM]
                              log in and wait until in the lobby, or failed
  lobby invite NICK           invite, and wait until the match starts or the invitation ends
  lobby logout | lobby hide | lobby show
                              log out; hide the lobby staying available; show it again
  chat TEXT                   the match chat during a match, else the lobby chat
  disconnect                  end the match (asks first: answer)
  wait TEXT [SECONDS]         run until a printed line contains TEXT (blanks as \s);
                              time-out (default 30 s): exit 4
  run SECONDS                 let the program run (events, the autoplayed seat) for SECONDS
  autoplay off|beginner|advanced|expert
                              that level plays your seat whenever it is your turn
                              (while the driver waits; local games too)
  play-until hand-over|game-over [SECONDS]
                              run until a hand or the game ends; time-out: exit 4
  net-stats                   the commands sent and received, and the round trips
Events print "net CODE TEXT", lobby lines "lobby TEXT", match chat "chat TEXT",
and a match start "match started role=R opponent=NICK".

Cards: 2..10 J Q K A with S C D H (10H, QS), JK for a joker; /1 names the
second pack (9S/1). Bytes in peer fields may be written \xHH, a blank \s.

Exit status: 0 done, 2 bad script input (the line is named), 3 the game stopped,
4 a wait timed out.
)";

// What the driver was told about network play.
struct NetworkOptions {
  // Empty when --server was not given; RunWithNetwork then takes the host and port from the stored
  // lobby settings.
  std::string server;
  // Only read when server is set: ParseServer puts 4444 or the named port here.
  int port = 0;
  // Empty when --nick was not given, and the stored nickname is used instead.
  std::string nickname;
};

// The whole text must be digits: from_chars into an unsigned type takes no sign or blank, so "-1",
// "12x" and "" all fail, and a value above the 64-bit range fails as out of range.
bool ParseSeed(const std::string& text, std::uint64_t& seed) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  return error == std::errc() && end == text.data() + text.size();
}

// HOST or HOST:PORT; the port is 4444 when not named.
bool ParseServer(const std::string& text, NetworkOptions& options) {
  // The last colon splits host from port, so "host:1:2" gives host "host:1" and port 2; with no
  // colon, substr(0, npos) keeps the whole text as the host.
  const size_t colon = text.rfind(':');
  options.server = text.substr(0, colon);
  // The default is set before the port is read, so a HOST alone gets 4444. A trailing colon leaves
  // an empty port, which from_chars rejects; 0 and 70000 fail the range test.
  options.port = 4444;
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), options.port);
    if (error != std::errc() || end != port.data() + port.size() || options.port < 1 || options.port > 65535)
      return false;
  }
  // ":4444" names no host and is refused, although the port parsed.
  return !options.server.empty();
}

// What the command line asks of a script run.
struct DriverOptions {
  // Without --seed each run seeds from the wall clock's tick count, so two runs deal differently;
  // --seed N makes a run repeat.
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // Empty means the script is read from standard input.
  std::string scriptPath;
  NetworkOptions network;
};

// The exit status when the command line is answered without a game: help, version, an error.
std::optional<int> ParseDriverOptions(const std::vector<std::string>& args, DriverOptions& options) {
  // Only this parser's options are known here; the selfplay and settings words are dispatched in
  // main before this parser is built.
  QCommandLineParser parser;
  const QCommandLineOption help{{"h", "help"}};
  const QCommandLineOption version{"version"};
  // A value name makes --seed take a value, so "--seed" at the end of the line fails in
  // ParseWords, not here.
  const QCommandLineOption seed{"seed", {}, "N"};
  const QCommandLineOption server{"server", {}, "HOST[:PORT]"};
  const QCommandLineOption nick{"nick", {}, "NAME"};
  parser.addOptions({help, version, seed, server, nick});
  // An unknown option or a missing value prints the parser's message and the usage to standard
  // error and exits 2.
  if (!meldora::ParseWords(parser, args)) {
    std::cerr << meldora::ParseError(parser) << '\n' << kUsage;
    return 2;
  }
  // Help is answered before version and before any value is checked, so "--help --seed x" still
  // prints the usage and exits 0.
  if (parser.isSet(help)) {
    std::cout << kUsage;
    return 0;
  }
  if (parser.isSet(version)) {
    std::cout << "meldora-cli " << meldora::kVersion << '\n';
    return 0;
  }
  // Every --seed given is checked; each valid one overwrites the seed, so the last wins, and any
  // bad one exits 2.
  for (const std::string& value : meldora::Values(parser, seed)) {
    if (!ParseSeed(value, options.seed)) {
      std::cerr << "--seed needs a non-negative number\n";
      return 2;
    }
  }
  // Repeated --server values each overwrite host and port; the last valid one stays.
  for (const std::string& value : meldora::Values(parser, server)) {
    if (!ParseServer(value, options.network)) {
      std::cerr << "--server needs HOST or HOST:PORT\n";
      return 2;
    }
  }
  // "--nick=" gives an empty value and is refused; otherwise the last nickname wins.
  for (const std::string& value : meldora::Values(parser, nick)) {
    if (value.empty()) {
      std::cerr << "--nick needs a name\n";
      return 2;
    }
    options.network.nickname = value;
  }
  // What is neither an option nor its value is the script path; two or more are refused.
  const std::vector<std::string> scripts = meldora::PositionalWords(parser);
  if (scripts.size() > 1) {
    std::cerr << "only one script may be given\n";
    return 2;
  }
  if (!scripts.empty()) options.scriptPath = scripts[0];
  return std::nullopt;
}

// The runner prints every effect to standard output; network is null when there is no game-server
// client, and then only the local commands work. An interactive run starts a game against the
// scripted opponent straight away and prompts after the table.
int RunScript(std::istream& in, std::uint64_t seed, bool interactive, const meldora::NetworkParts* network) {
  meldora::ScriptRunner runner(std::cout, seed, network);
  if (interactive) {
    runner.RunLine("opponent script");
    runner.RunLine("new");
    std::cout << meldora::TableText(runner.game().state) << "> " << std::flush;
  }
  // Every line read is counted, blanks and comments too, so messages name the line as it stands in
  // the file.
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const meldora::LineResult result = runner.RunLine(line);
    switch (result.status) {
      case meldora::LineStatus::Done:
        break;
      // From a file or a pipe a bad line ends the run with status 2; at a terminal the message is
      // shown and the prompt comes back.
      case meldora::LineStatus::BadInput:
        std::cerr << "line " << lineNumber << ": " << result.message << '\n';
        if (!interactive) return 2;
        break;
      // The game asked to quit: Finish logs out of the network before the normal exit.
      case meldora::LineStatus::Quit:
        runner.Finish();
        return 0;
      // The game stopped: status 3, without Finish.
      case meldora::LineStatus::Stopped:
        std::cerr << "stopped: " << result.message << '\n';
        return 3;
      // A wait or play-until ran past its time: status 4.
      case meldora::LineStatus::TimedOut:
        std::cerr << "line " << lineNumber << ": time-out: " << result.message << '\n';
        return 4;
    }
    if (interactive) {
      // Pending network events get handled before the table is drawn, so their lines print above
      // the new prompt.
      if (network) network->loop->ProcessEvents();
      std::cout << meldora::TableText(runner.game().state) << "> " << std::flush;
    }
  }
  // The end of input is a normal end: Finish, then status 0.
  runner.Finish();
  return 0;
}

// Runs the script with network play: the game-server client, a Qt event loop
// for its events, the web server through the proxy, the secrets.
int RunWithNetwork(int argc, char** argv, std::istream& in, std::uint64_t seed, bool interactive,
                   const NetworkOptions& options, meldora::SettingsStore& store) {
  // Declared first, the application object is built before the loop and the client and destroyed
  // after them.
  QCoreApplication app(argc, argv);
  meldora::QtEventLoop loop;
  meldora::QtHttpClient http;
  // The parts hold pointers to this function's locals, so they stay valid only while RunScript,
  // called below, runs.
  meldora::NetworkParts parts;
  parts.loop = &loop;
  parts.http = &http;
#ifdef MELDORA_GAME_SERVER
  // A secret store that cannot work reports on one line of standard error.
  std::unique_ptr<meldora::SecretStore> secrets =
      meldora::MakeSecretStore([](const std::string& text) { std::cerr << "meldora-cli: " << text << '\n'; });
  meldora::GameServer server(meldora::LoadGameServerOptions(store));
  parts.server = &server;
  // Called when an account password is needed; it throws if none can be had.
  parts.accountPassword = [&secrets] {
    // Without a place to keep it, a password would lock the player out later.
    const std::optional<std::string> password = meldora::GameServerPassword(*secrets);
    if (!password) throw std::runtime_error("the account password cannot be kept");
    return *password;
  };
  // Read from the store on each call, so settings written during the run are used.
  parts.proxy = [&] { return meldora::LoadProxySettings(store, *secrets); };
#endif
  parts.webServer = [&store] { return meldora::WebServerBase(store); };
  // A nickname that the network part saves goes into the settings store under the Network username
  // key.
  parts.saveNickname = [&store](const std::string& nickname) { store.WriteValue("Network\\Username", nickname); };
  parts.dataFolder = meldora::DataDir();
  // As the lobby window does: what the options do not name comes from the settings.
  const meldora::LobbySettings stored = meldora::LoadLobbySettings(store, "");
  // An option given on the command line wins over the stored setting. The port goes with the
  // server: with --nick alone, the stored host and port are both kept.
  parts.nickname = options.nickname.empty() ? stored.nickname : options.nickname;
  parts.serverHost = options.server.empty() ? stored.server : options.server;
  parts.serverPort = options.server.empty() ? stored.port : options.port;
  // When parts.server was never set, RunScript gets null and the network commands other than wait,
  // run, autoplay and play-until are refused.
  return RunScript(in, seed, interactive, parts.server ? &parts : nullptr);
}

}  // namespace

// Dispatch order matters: selfplay runs before the settings store is touched, settings runs after
// the store has started, and anything else is a script run.
int main(int argc, char** argv) {
  // A reader of the output that has gone, or a game server that has gone, is
  // a failed write, not the end of the driver.
  std::signal(SIGPIPE, SIG_IGN);
  // The program's name is left out; the words are parsed from the first argument on.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // selfplay returns before the store logging and the settings store are set up.
  if (!args.empty() && args[0] == "selfplay") return meldora::RunSelfPlayCommand({args.begin() + 1, args.end()});
  // Old settings are brought over before anything reads the store, as the game does; a store
  // that cannot be written or read is told on one line and the run goes on without it.
  InstallStoreLogging();
  // The store is started before the settings command and the script run read it.
  meldora::SettingsStore store = meldora::MakeSettingsStore();
  meldora::StartSettingsStore(store, [](const std::string& text) { std::cerr << "meldora-cli: " << text << '\n'; });
  // The settings command gets the words after "settings" and parses them itself.
  if (!args.empty() && args[0] == "settings") return meldora::RunSettingsCommand({args.begin() + 1, args.end()});
  DriverOptions options;
  // Help, version or a bad command line end the run here with the status given.
  if (const std::optional<int> answered = ParseDriverOptions(args, options)) return *answered;
  // No SCRIPT: standard input, interactive only when it is a terminal.
  if (options.scriptPath.empty())
    return RunWithNetwork(argc, argv, std::cin, options.seed, isatty(STDIN_FILENO) != 0, options.network, store);
  // A script file always runs non-interactively, so a bad line ends it with status 2.
  std::ifstream file(options.scriptPath);
  if (!file) {
    std::cerr << "cannot open " << options.scriptPath << '\n';
    return 2;
  }
  // The network parts are set up for a script file as for standard input.
  return RunWithNetwork(argc, argv, file, options.seed, false, options.network, store);
}
