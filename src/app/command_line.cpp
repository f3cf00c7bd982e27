/*
 * Works out what the program is asked to start with and reads its command line. ClassifyParameter
 * sorts the first leftover parameter, and ResumeFile turns that sort into the saved game to load,
 * if any. ParseCommandLine registers our options together with Qt's own as hidden ones, so a Qt
 * option is accepted instead of failing the parse. It then checks the --size and --seed values and
 * returns at the first bad one with an error text. UsageText is the text printed for --help.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

namespace meldora {

// The tests run in order, so a parameter holding both "/ip:" and ".mel" counts as a lobby;
// "/setup" must match exactly ("/setupx" is ignored); "game.mel" or any text containing ".mel" is
// a saved game. Matching is case-sensitive.
StartParameter ClassifyParameter(const QString& parameter) {
  if (parameter.isEmpty()) return StartParameter::kNone;
  if (parameter.contains("/ip:")) return StartParameter::kLobby;
  if (parameter == "/setup") return StartParameter::kSetup;
  if (parameter.contains(".mel")) return StartParameter::kSavedGame;
  return StartParameter::kIgnored;
}

std::optional<QString> ResumeFile(const QString& parameter, bool autoSave, const QString& autosavePath) {
  switch (ClassifyParameter(parameter)) {
    // With no parameter the autosave is resumed only while automatic saving is on; lobby, setup
    // and ignored parameters resume nothing.
    case StartParameter::kNone: return autoSave ? std::optional(autosavePath) : std::nullopt;
    case StartParameter::kSavedGame: return parameter;
    default: return std::nullopt;
  }
}

namespace {

// Qt's own options, which QApplication takes from the same command line after us: accepted here
// and left alone. Qt spells them with one dash, so ours are read that way too (-v, -h).
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},
    {"session", true}, {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false},
};

void AddQtOptions(QCommandLineParser& parser) {
  for (const QtOption& option : kQtOptions) {
    // An empty value name makes the option a flag; "VALUE" makes the parser take the following
    // argument as its value, so "-platform xcb" does not leave "xcb" as a parameter.
    QCommandLineOption qtOption(option.name, {}, option.takesValue ? "VALUE" : QString());
    qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qtOption);
  }
}

QString InvalidValue(const QString& option, const QString& value) {
  return "Not a valid value for --" + option + ": " + value;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Long-option mode reads "-version" as --version rather than as a run of one-letter flags, and
  // lets Qt's one-dash options such as "-style fusion" be matched.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({{{"h", "help"}, {}}, {{"v", "version"}, {}}, {"screenshot", {}, "FILE"}, {"size", {}, "N"},
                     {"seed", {}, "N"}});
  AddQtOptions(parser);
  CommandLine line;
  // parse() skips its first entry as the program name, so one is put in front. An unknown option
  // or a missing value makes it fail, and its error text is returned.
  if (!parser.parse(QStringList{"meldora"} + arguments)) {
    line.error = parser.errorText();
    return line;
  }
  line.help = parser.isSet("help");
  line.version = parser.isSet("version");
  line.screenshotFile = parser.value("screenshot");
  // The first parameter that is no option of ours says what to start with; the others are ignored.
  const QStringList parameters = parser.positionalArguments();
  if (!parameters.isEmpty()) line.parameter = parameters.first();
  // Every --size given is checked; any value outside 0..3 ends parsing, e.g. "--size 4" gives "Not
  // a valid value for --size: 4". When all are valid, the last one counts.
  for (const QString& value : parser.values("size")) {
    bool ok = false;
    line.screenshotSize = value.toInt(&ok);
    if (!ok || line.screenshotSize < 0 || line.screenshotSize > 3) {
      line.error = InvalidValue("size", value);
      return line;
    }
  }
  for (const QString& value : parser.values("seed")) {
    bool ok = false;
    // The seed takes the full unsigned 64-bit range; text that does not read as such a number is
    // an error.
    line.seed = value.toULongLong(&ok);
    if (!ok) {
      line.error = InvalidValue("seed", value);
      return line;
    }
  }
  return line;
}

QString UsageText() {
  // The range 0..3 and the four sizes listed here are the ones ParseCommandLine accepts.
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
