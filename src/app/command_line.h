#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace meldora {

// What the first parameter of the command line asks for; the others are ignored.
enum class StartParameter { kNone, kLobby, kSetup, kSavedGame, kIgnored };
StartParameter ClassifyParameter(const QString& parameter);

// The saved game to resume at start: a ".mel" parameter, else the autosave
// while automatic saving is on; nothing for "/ip:", "/setup" and the rest.
std::optional<QString> ResumeFile(const QString& parameter, bool autoSave, const QString& autosavePath);

struct CommandLine {
  bool help = false;
  bool version = false;
  QString screenshotFile;  // --screenshot FILE
  int screenshotSize = 0;  // --size 0..3
  std::optional<std::uint64_t> seed;
  QString parameter;  // the first parameter that is not an option of ours
  QString error;
};
// arguments without the program name.
CommandLine ParseCommandLine(const QStringList& arguments);
QString UsageText();

}  // namespace meldora
