/*
 * Runs the selfplay command. Options are read through a QCommandLineParser into a Request and
 * checked, PlaySelfPlay plays the requested number of whole games between two levels, and a text
 * summary is printed, plus one JSON line with --json. The parsing helpers throw UsageError, which
 * is caught in one place that prints the message and the usage and returns 2. A search seat gets a
 * SearchPlayer set in the human's place before the games start, and a Progress object writes a
 * running count to the error stream during play. The exit status is 1 when any game reported a
 * violation, else 0.
 */
#include "selfplay_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "command_options.h"
#include "core/players/search/search_player.h"
#include "core/players/selfplay.h"

namespace meldora {

namespace {

// Printed to the output stream for --help, and to the error stream after every usage error.
constexpr const char* kUsage =
    "usage: meldora-cli selfplay --games N --levels A,B [--seed S] [--rules NAME=VALUE,...]\n"
    "                            [--aggression N] [--budget-ms N | --nodes N] [--json]\n"
    "Plays N whole games between two computer levels (beginner, advanced, expert,\n"
    "and search against one of the others), or a level and a plain human (plain:\n"
    "draws, discards at random, never melds).\n"
    "A referee holds every turn of a computer level to the human's rules.\n"
    "Game i is seeded S + i, so it can be replayed alone with --games 1 --seed S+i.\n"
    "--rules takes rule fields as the script's rules command does, or hoyle for the\n"
    "Hoyle Rules; --aggression (0..100, default 50) is the Expert's.\n"
    "The search player thinks --budget-ms N milliseconds per decision (default 200),\n"
    "or plays --nodes N playouts per decision, which makes its games reproducible.\n"
    "Exit status: 0 clean, 1 when a game broke an invariant, 2 bad usage.\n";

using Clock = std::chrono::steady_clock;
// Keys in the order written, as the summary lists them.
using Json = nlohmann::ordered_json;

struct UsageError {
  std::string message;
};

// games stays -1 and levelsGiven false until the options set them; this is how ParseRequest sees
// that a required option is missing.
struct Request {
  int games = -1;
  SelfPlaySetup setup;
  bool levelsGiven = false;
  std::uint64_t seed = 0;
  bool json = false;
  SearchBudget budget;
  bool budgetGiven = false;
};

template <typename Number>
Number ParseNumber(const std::string& text, const std::string& option) {
  // The whole text must be a number of type Number. "5x", empty text and values outside the type's
  // range fail, and so does a minus sign for std::uint64_t. The error names the option.
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) throw UsageError{option + " needs a number"};
  return value;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  // An empty item between two commas is kept, so "a,,b" gives three items, and the empty one later
  // fails as a level or rule.
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

int ParseLevel(const std::string& name) {
  // The name must equal the LevelName of one of these five levels exactly; they are tried in
  // order.
  for (int level : {int{kBeginner}, int{kAdvanced}, int{kExpert}, int{kSearchLevel}, kPlainHuman})
    if (LevelName(level) == name) return level;
  throw UsageError{"unknown level '" + name + "' (beginner, advanced, expert, search or plain)"};
}

RuleSettings ParseRules(const std::string& text) {
  RuleSettings rules;
  for (const std::string& item : SplitCommas(text)) {
    // "hoyle" replaces everything read so far: in "NAME=1,hoyle" the NAME setting is lost, while
    // in "hoyle,NAME=1" it changes the Hoyle rules.
    if (item == "hoyle") {
      rules = HoyleRules();
      continue;
    }
    const size_t eq = item.find('=');
    const RuleField* field = eq == std::string::npos ? nullptr : FindRuleField(item.substr(0, eq));
    // An item without '=' finds no field and is refused here, before eq + 1 is used.
    if (!field) throw UsageError{"unknown rule in '" + item + "'"};
    const int value = ParseNumber<int>(item.substr(eq + 1), "rule " + std::string(field->name));
    const bool valid = field->isCount ? (value == 1 || value == 2) : (value == 0 || value == 1);
    if (!valid)
      throw UsageError{"rule " + std::string(field->name) + (field->isCount ? " takes 1 or 2" : " takes 0 or 1")};
    SetRule(rules, *field, value);
  }
  return rules;
}

// The options of the selfplay command; one given twice is read twice, the later value winning.
struct Options {
  QCommandLineOption help{{"h", "help"}};
  QCommandLineOption games{"games", {}, "N"};
  QCommandLineOption levels{"levels", {}, "A,B"};
  QCommandLineOption seed{"seed", {}, "S"};
  QCommandLineOption rules{"rules", {}, "NAME=VALUE,..."};
  QCommandLineOption aggression{"aggression", {}, "N"};
  QCommandLineOption budgetMs{"budget-ms", {}, "N"};
  QCommandLineOption nodes{"nodes", {}, "N"};
  QCommandLineOption json{"json"};
};

void ReadLevels(const std::string& value, Request& request) {
  const std::vector<std::string> names = SplitCommas(value);
  // Exactly two names are allowed, as in "expert,beginner"; one name or three are refused.
  if (names.size() != 2) throw UsageError{"--levels takes two levels, e.g. expert,beginner"};
  request.setup.levels = {ParseLevel(names[0]), ParseLevel(names[1])};
  // The plain human and the search player both play from the human's place, which has room for one.
  const auto fromHumanPlace = [](int level) { return level == kPlainHuman || level == kSearchLevel; };
  // A pair made only of plain and search, such as "search,plain", is refused. The check also means
  // there is at most one search seat.
  if (fromHumanPlace(request.setup.levels[0]) && fromHumanPlace(request.setup.levels[1]))
    throw UsageError{"--levels needs a computer level for at least one seat"};
  request.levelsGiven = true;
}

void ReadBudget(const QCommandLineParser& parser, const Options& options, Request& request) {
  // Every occurrence counts, so giving both options, or one of them twice, is refused. Unlike the
  // other options, a repeated budget does not let the later value win. The first value is parsed
  // before that check, so a non-number is reported first.
  const std::vector<std::string> nodes = Values(parser, options.nodes);
  const std::vector<std::string> milliseconds = Values(parser, options.budgetMs);
  if (nodes.size() + milliseconds.size() == 0) return;
  const bool byNodes = !nodes.empty();
  const std::string option = byNodes ? "--nodes" : "--budget-ms";
  const int amount = ParseNumber<int>(byNodes ? nodes[0] : milliseconds[0], option);
  if (amount < 1 || nodes.size() + milliseconds.size() > 1)
    throw UsageError{"give one of --budget-ms and --nodes, at least 1"};
  (byNodes ? request.budget.nodes : request.budget.milliseconds) = amount;
  request.budgetGiven = true;
}

Request ParseRequest(const QCommandLineParser& parser, const Options& options) {
  Request request;
  // The default seed is the clock's tick count, so runs without --seed differ; the summary prints
  // the seed used.
  request.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  const std::vector<std::string> extra = PositionalWords(parser);
  if (!extra.empty()) throw UsageError{"unknown argument " + extra[0]};
  request.json = parser.isSet(options.json);
  // Each repeated value is checked, and the last one stays.
  for (const std::string& value : Values(parser, options.games)) {
    request.games = ParseNumber<int>(value, "--games");
    if (request.games < 1) throw UsageError{"--games needs at least 1"};
  }
  for (const std::string& value : Values(parser, options.levels)) ReadLevels(value, request);
  for (const std::string& value : Values(parser, options.seed)) request.seed = ParseNumber<std::uint64_t>(value, "--seed");
  for (const std::string& value : Values(parser, options.rules)) request.setup.rules = ParseRules(value);
  ReadBudget(parser, options, request);
  for (const std::string& value : Values(parser, options.aggression)) {
    request.setup.aggression = ParseNumber<int>(value, "--aggression");
    if (request.setup.aggression < 0 || request.setup.aggression > 100) throw UsageError{"--aggression takes 0..100"};
  }
  // Checked after every other option, so for example a bad --seed is reported even when --games is
  // missing.
  if (request.games < 0 || !request.levelsGiven) throw UsageError{"--games and --levels are required"};
  const bool searchSeat = std::count(request.setup.levels.begin(), request.setup.levels.end(), kSearchLevel) > 0;
  if (!searchSeat && request.budgetGiven) throw UsageError{"--budget-ms and --nodes are for the search player"};
  return request;
}

// The name each seat is reported under; the same level twice: the second gets a "2".
std::array<std::string, 2> SeatKeys(const SelfPlaySetup& setup) {
  // "expert,expert" gives "expert" and "expert2", which keeps the JSON keys apart.
  const std::string first = LevelName(setup.levels[0]);
  const std::string second = LevelName(setup.levels[1]);
  return {first, second == first ? second + "2" : second};
}

std::string Fixed(double value, int decimals) {
  char buffer[32];
  // Rounds with printf's %.*f; 12.34 with one decimal gives "12.3".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// 3 of 8 gives "37.5%", and a whole of 0 gives "-" instead of dividing by zero.
std::string Percent(int part, int whole) { return whole == 0 ? "-" : Fixed(100.0 * part / whole, 1) + "%"; }

void PrintSummary(std::ostream& out, const Request& request, const SelfPlaySummary& summary, double seconds) {
  const std::array<std::string, 2> keys = SeatKeys(request.setup);
  out << summary.games << " games (seed " << request.seed << "), " << summary.hands << " hands\n";
  for (int seat : {0, 1}) {
    // The win share is taken over finishedGames, not over games.
    out << "  " << keys[seat] << ": wins " << summary.wins[seat] << " ("
        << Percent(summary.wins[seat], summary.finishedGames) << "), average total "
        << Fixed(summary.AverageTotal(seat), 1) << '\n';
  }
  out << "  draws " << summary.draws << '\n';
  out << "violations " << summary.violations << '\n';
  for (const std::string& note : summary.violationNotes) out << "  " << note << '\n';
  out << "meld errors " << summary.meldErrors;
  // The seed of the first game with a meld error, printed only when one occurred.
  if (summary.firstMeldErrorSeed) out << " (first in game seed " << *summary.firstMeldErrorSeed << ')';
  out << '\n';
  out << summary.hands << " hands in " << Fixed(seconds, 2) << " s: " << Fixed(summary.hands / seconds, 0)
      << " hands/s\n";
}

// The JSON numbers carry the rounding of the text summary: the shortest form that reads back as
// the rounded value is the rounded text, a whole number keeping its ".0".
double Rounded(double value, int decimals) { return std::strtod(Fixed(value, decimals).c_str(), nullptr); }

void PrintJson(std::ostream& out, const Request& request, const SelfPlaySummary& summary, double seconds) {
  const std::array<std::string, 2> keys = SeatKeys(request.setup);
  // Builds an object keyed by the seat names, calling value with seat 0 and then seat 1.
  const auto perSeat = [&](const auto& value) { return Json{{keys[0], value(0)}, {keys[1], value(1)}}; };
  Json json;
  json["games"] = summary.games;
  json["hands"] = summary.hands;
  json["wins"] = perSeat([&](int seat) { return summary.wins[seat]; });
  json["draws"] = summary.draws;
  json["averageTotals"] = perSeat([&](int seat) { return Rounded(summary.AverageTotal(seat), 1); });
  json["violations"] = summary.violations;
  json["meldErrors"] = summary.meldErrors;
  json["handsPerSecond"] = Rounded(summary.hands / seconds, 1);
  json["seed"] = request.seed;
  // dump without an indent writes the whole summary as one line, in the order the keys were set.
  out << json.dump() << '\n';
}

// A carriage-return updated line on the error stream, once a run takes more than a moment.
class Progress {
 public:
  // The first update waits kQuiet, 2 s, after the start, so short runs print nothing; after that
  // it updates at most every 250 ms.
  Progress(std::ostream& err, int games) : err_(err), games_(games), start_(Clock::now()), next_(start_ + kQuiet) {}
  ~Progress() {
    // Ends the carriage-return line so that later output starts on a fresh line.
    if (shown_) err_ << '\n';
  }
  void Update(const SelfPlaySummary& summary) {
    const Clock::time_point now = Clock::now();
    if (now < next_) return;
    next_ = now + kInterval;
    shown_ = true;
    // The leading \r returns to the start of the line, so each update overwrites the last one; the
    // flush is needed because no newline is written.
    err_ << "\rgame " << summary.games << '/' << games_ << ", " << summary.hands << " hands, " << summary.violations
         << " violations" << std::flush;
  }

 private:
  static constexpr std::chrono::seconds kQuiet{2};
  static constexpr std::chrono::milliseconds kInterval{250};
  std::ostream& err_;
  int games_;
  Clock::time_point start_;
  Clock::time_point next_;
  bool shown_ = false;
};

}  // namespace

// The same command on the standard output and error streams.
int RunSelfPlayCommand(const std::vector<std::string>& args) { return RunSelfPlayCommand(args, std::cout, std::cerr); }

int RunSelfPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  QCommandLineParser parser;
  const Options options;
  parser.addOptions({options.help, options.games, options.levels, options.seed, options.rules, options.aggression,
                     options.budgetMs, options.nodes, options.json});
  Request request;
  try {
    // A parse failure becomes a usage error. Help is checked right after parsing, before any other
    // validation, so --help without --games still prints the usage and returns 0.
    if (!ParseWords(parser, args)) throw UsageError{ParseError(parser)};
    if (parser.isSet(options.help)) {
      out << kUsage;
      return 0;
    }
    request = ParseRequest(parser, options);
  } catch (const UsageError& error) {
    err << "selfplay: " << error.message << '\n' << kUsage;
    return 2;
  }
  // The search player sits in the human's place; its playouts model the other seat by that seat's level.
  std::optional<SearchPlayer> search;
  // ReadLevels allows at most one search seat, so at most one SearchPlayer is made. The optional
  // lives until the end of the function, which keeps the pointer valid through PlaySelfPlay.
  for (int seat : {0, 1}) {
    if (request.setup.levels[seat] != kSearchLevel) continue;
    SearchSettings settings;
    settings.budget = request.budget;
    // The playouts model the other seat at that seat's level, and the player is seeded with the
    // run's seed.
    settings.levels.opponent = request.setup.levels[1 - seat];
    search.emplace(settings, request.seed);
    request.setup.humanPlace[seat] = &*search;
  }
  const Clock::time_point start = Clock::now();
  SelfPlaySummary summary;
  {
    // Progress sits in its own block so that its destructor ends the progress line before the
    // summary is printed.
    Progress progress(err, request.games);
    summary = PlaySelfPlay(request.setup, request.games, request.seed,
                           [&](const SelfPlaySummary& sofar) { progress.Update(sofar); });
  }
  // Held at 1e-9 or more so that the hands-per-second division never divides by zero.
  const double seconds = std::max(1e-9, std::chrono::duration<double>(Clock::now() - start).count());
  PrintSummary(out, request, summary, seconds);
  if (request.json) PrintJson(out, request, summary, seconds);
  // Meld errors alone do not change the exit status; only violations give 1.
  return summary.violations > 0 ? 1 : 0;
}

}  // namespace meldora
