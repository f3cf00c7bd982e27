// The window's command line: our options, the old-style start parameters, Qt's own options, and
// everything else refused.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/command_line.h"

namespace meldora::testing {
namespace {

// One accepted command line with the fields the parse must produce; the defaults let a case give
// only its leading fields.
struct Accepted {
  QStringList arguments;
  QString parameter;
  bool help = false;
  bool version = false;
  QString screenshotFile = {};
  int screenshotSize = 0;
  std::optional<std::uint64_t> seed = std::nullopt;
};

TEST(WindowCommandLine, AcceptedLines) {
  // Only the first free argument becomes the parameter ("second.mel" is dropped), and a repeated
  // --size keeps the last value (2). Both the "--seed 5" and the "--seed=7" forms are read.
  const std::vector<Accepted> cases = {
      {{}, ""},
      {{"/setup"}, "/setup"},
      {{"/ip:10.1.1.1"}, "/ip:10.1.1.1"},
      {{"/home/ann/game.mel", "second.mel"}, "/home/ann/game.mel"},
      {{"-h"}, "", true},
      {{"--help"}, "", true},
      {{"-v"}, "", false, true},
      {{"--version"}, "", false, true},
      {{"x.mel", "--seed", "5"}, "x.mel", false, false, "", 0, 5u},
      {{"--seed=7", "--size=3", "--screenshot=a.png"}, "", false, false, "a.png", 3, 7u},
      {{"--size", "1", "--size", "2", "--screenshot", "b.png"}, "", false, false, "b.png", 2},
      // Qt's options are QApplication's: left for it, never taken for the start parameter.
      {{"-platform", "offscreen", "-reverse", "-style=fusion", "x.mel"}, "x.mel"},
      {{"--platform", "offscreen", "/setup"}, "/setup"},
  };
  for (const Accepted& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    // The joined arguments label each failure, so it is clear which case broke.
    const QString name = c.arguments.join(' ');
    // An accepted line must leave the error empty.
    EXPECT_TRUE(line.error.isEmpty()) << name.toStdString() << ": " << line.error.toStdString();
    EXPECT_EQ(line.parameter, c.parameter) << name.toStdString();
    EXPECT_EQ(line.help, c.help) << name.toStdString();
    EXPECT_EQ(line.version, c.version) << name.toStdString();
    EXPECT_EQ(line.screenshotFile, c.screenshotFile) << name.toStdString();
    EXPECT_EQ(line.screenshotSize, c.screenshotSize) << name.toStdString();
    EXPECT_EQ(line.seed, c.seed) << name.toStdString();
  }
}

TEST(WindowCommandLine, RefusedLinesSayWhy) {
  // Each case pairs a line with text the error must contain. In "--size 9 --size 2", 9 is refused
  // even though a valid 2 follows. "--version=2" shows that flags take no value.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{"--sise", "3"}, "sise"},
      {{"-x"}, "'x'"},
      {{"x.mel", "--frobnicate"}, "frobnicate"},
      {{"--seed"}, "--seed"},
      {{"--screenshot"}, "--screenshot"},
      {{"--seed", "-1"}, "--seed: -1"},
      {{"--seed", "ten"}, "--seed: ten"},
      {{"--size", "4"}, "--size: 4"},
      {{"--size", "9", "--size", "2"}, "--size: 9"},
      {{"--version=2"}, "version"},
  };
  for (const auto& [arguments, named] : cases) {
    // Only containment is checked, so the error may add wording around the named part.
    const QString error = ParseCommandLine(arguments).error;
    EXPECT_TRUE(error.contains(named)) << arguments.join(' ').toStdString() << ": " << error.toStdString();
  }
}

}  // namespace
}  // namespace meldora::testing
