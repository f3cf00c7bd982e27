/*
 * Checks that two processes writing the settings at the same moment lose none of each other's
 * values. Each forked child makes its own registry and writes 200 distinct values, each holding
 * writer * 1000 + i; writer 1's value 7 is 1007. A pipe starts them together: every child blocks
 * in read until the parent closes both ends. The parent then reads all 400 values back through the
 * fixture's registry.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "settings_fixture.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;

constexpr int kValuesPerWriter = 200;

std::string ValuePath(int writer, int i) {
  return "Concurrent\\Writer" + std::to_string(writer) + "_" + std::to_string(i);
}

// Runs in a child process: waits until the parent lets every writer go at once, then writes.
[[noreturn]] void WriteValuesAndExit(int writer, int startFd) {
  char go = 0;
  // read returns 0 only at end of file, once every write end is closed. Data or an error means the
  // start was not given, and the child exits with status 3 without writing.
  const bool released = read(startFd, &go, 1) == 0;  // end of file: the parent closed its end
  int status = released ? 0 : 3;
  try {
    TRegistryMeldora registry = MakeMainRegistry();
    for (int i = 0; released && i < kValuesPerWriter; ++i) registry.WriteValue(ValuePath(writer, i), writer * 1000 + i);
  } catch (...) {
    status = 1;
  }
  // _exit ends the child without running exit handlers or the test framework's cleanup inherited
  // from the parent.
  _exit(status);
}

TEST_F(SettingsTest, TwoProcessesWritingAtOnceLoseNothing) {
  std::array<int, 2> startPipe{};
  ASSERT_EQ(pipe(startPipe.data()), 0);
  std::array<pid_t, 2> writers{};
  for (int writer = 0; writer < 2; ++writer) {
    writers[writer] = fork();
    ASSERT_GE(writers[writer], 0);
    if (writers[writer] == 0) {
      // Each child must close its own copy of the write end, otherwise its read would never see
      // end of file.
      close(startPipe[1]);
      WriteValuesAndExit(writer, startPipe[0]);
    }
  }
  close(startPipe[0]);
  close(startPipe[1]);
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
  }

  std::vector<std::string> names;
  registry_.GetValueNames("Concurrent", names);
  EXPECT_EQ(names.size(), 2u * kValuesPerWriter);
  for (int writer = 0; writer < 2; ++writer)
    for (int i = 0; i < kValuesPerWriter; ++i)
      EXPECT_EQ(registry_.ReadInt(ValuePath(writer, i), -1), writer * 1000 + i) << ValuePath(writer, i);
}

}  // namespace
}  // namespace meldora
