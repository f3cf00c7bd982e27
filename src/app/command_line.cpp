#include "app/command_line.h"

namespace meldora {

StartParameter ClassifyParameter(const QString& parameter) {
  if (parameter.isEmpty()) return StartParameter::kNone;
  if (parameter.contains("/ip:")) return StartParameter::kLobby;
  if (parameter == "/setup") return StartParameter::kSetup;
  if (parameter.contains(".mel")) return StartParameter::kSavedGame;
  return StartParameter::kIgnored;
}

std::optional<QString> ResumeFile(const QString& parameter, bool autoSave, const QString& autosavePath) {
  switch (ClassifyParameter(parameter)) {
    case StartParameter::kNone: return autoSave ? std::optional(autosavePath) : std::nullopt;
    case StartParameter::kSavedGame: return parameter;
    default: return std::nullopt;
  }
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version" || argument == "-v") {
      line.version = true;
    } else if (argument == "--screenshot" || argument == "--size" || argument == "--seed") {
      if (!hasValue) {
        line.error = argument + " needs a value";
        break;
      }
      const QString value = arguments[++i];
      bool ok = true;
      if (argument == "--screenshot") line.screenshotFile = value;
      else if (argument == "--size") line.screenshotSize = value.toInt(&ok);
      else line.seed = value.toULongLong(&ok);
      if (!ok || line.screenshotSize < 0 || line.screenshotSize > 3) {
        line.error = "Not a valid value for " + argument + ": " + value;
        break;
      }
    } else if (line.parameter.isEmpty()) {
      line.parameter = argument;
    }
  }
  return line;
}

QString UsageText() {
  return "Usage: meldora [FILE.mel]\n"
         "       meldora --screenshot FILE [--size 0..3] [--seed N]\n"
         "\n"
         "Two-hand canasta against the computer.\n"
         "\n"
         "  FILE.mel           load this saved game instead of resuming the last one\n"
         "  --screenshot FILE  deal a hand without showing a window, let the computer\n"
         "                     move if it draws first, and write the window as a PNG\n"
         "  --size N           table size of the screenshot: 0 640x480, 1 800x600,\n"
         "                     2 1024x768, 3 1280x1024 (default 0)\n"
         "  --seed N           shuffle with this seed instead of the clock\n"
         "  --version          print the version and exit\n"
         "  --help             print this text and exit\n";
}

}  // namespace meldora
