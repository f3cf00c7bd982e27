// meldora-cli: the headless driver of the game.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "script_runner.h"
#include "selfplay_command.h"
#include "settings/migrate.h"
#include "settings/registry_meldora.h"
#include "settings_command.h"
#include "state_view.h"
#include "version.h"

namespace {

constexpr const char* kUsage = R"(Usage: meldora-cli [--seed N] [SCRIPT]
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
  answer yes|no|TEXT          answer the next question or input box
  save FILE | load FILE       the Save and Load commands with FILE chosen
  state | show                the state as JSON | the table as text
  hint [nodes=N]              the search player's suggestion for your next move

Cards: 2..10 J Q K A with S C D H (10H, QS), JK for a joker; /1 names the
second pack (9S/1). Bytes in peer fields may be written \xHH, a blank \s.

Exit status: 0 done, 2 bad script input (the line is named), 3 the game stopped.
)";

bool ParseSeed(const std::string& text, std::uint64_t& seed) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  return error == std::errc() && end == text.data() + text.size();
}

int RunScript(std::istream& in, std::uint64_t seed, bool interactive) {
  meldora::ScriptRunner runner(std::cout, seed);
  if (interactive) {
    runner.RunLine("opponent script");
    runner.RunLine("new");
    std::cout << meldora::TableText(runner.game().state) << "> " << std::flush;
  }
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const meldora::LineResult result = runner.RunLine(line);
    switch (result.status) {
      case meldora::LineStatus::Done:
        break;
      case meldora::LineStatus::BadInput:
        std::cerr << "line " << lineNumber << ": " << result.message << '\n';
        if (!interactive) return 2;
        break;
      case meldora::LineStatus::Quit:
        return 0;
      case meldora::LineStatus::Stopped:
        std::cerr << "stopped: " << result.message << '\n';
        return 3;
    }
    if (interactive) std::cout << meldora::TableText(runner.game().state) << "> " << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "selfplay") return meldora::RunSelfPlayCommand({args.begin() + 1, args.end()});
  // Old settings are brought over before anything reads the store, as the game does.
  meldora::TRegistryMeldora store = meldora::MakeMainRegistry();
  meldora::MigrateSettings(store);
  if (!args.empty() && args[0] == "settings") return meldora::RunSettingsCommand({args.begin() + 1, args.end()});
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::string scriptPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "meldora-cli " << meldora::kVersion << '\n';
      return 0;
    }
    if (arg == "--seed") {
      if (i + 1 == args.size() || !ParseSeed(args[i + 1], seed)) {
        std::cerr << "--seed needs a non-negative number\n";
        return 2;
      }
      ++i;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      std::cerr << "only one script may be given\n";
      return 2;
    }
  }
  if (scriptPath.empty()) return RunScript(std::cin, seed, isatty(STDIN_FILENO) != 0);
  std::ifstream file(scriptPath);
  if (!file) {
    std::cerr << "cannot open " << scriptPath << '\n';
    return 2;
  }
  return RunScript(file, seed, false);
}
