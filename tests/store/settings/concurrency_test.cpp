/*
 * Checks that two processes writing different values into one settings store at the same time both
 * get every value stored. RunTogether starts the writers, each with its own SettingsStore, and
 * returns their exit statuses; the fixture's registry_ then reads all of them back.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "support/faults.h"

namespace meldora {
namespace {

using testing_support::SettingsTest;

constexpr int kValuesPerWriter = 200;

std::string ValuePath(int writer, int i) {
  return "Concurrent\\Writer" + std::to_string(writer) + "_" + std::to_string(i);
}

TEST_F(SettingsTest, TwoProcessesWritingAtOnceLoseNothing) {
  const std::vector<int> statuses = testing_support::RunTogether(2, [](int writer) {
    SettingsStore registry = MakeSettingsStore();
    // Writer 1's value 5 is stored as 1005, so each value shows its writer and its index.
    for (int i = 0; i < kValuesPerWriter; ++i) registry.WriteValue(ValuePath(writer, i), writer * 1000 + i);
    return 0;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << "a writer failed";

  std::vector<std::string> names;
  registry_.GetValueNames("Concurrent", names);
  EXPECT_EQ(names.size(), 2u * kValuesPerWriter);
  for (int writer = 0; writer < 2; ++writer)
    for (int i = 0; i < kValuesPerWriter; ++i)
      EXPECT_EQ(registry_.ReadInt(ValuePath(writer, i), -1), writer * 1000 + i) << ValuePath(writer, i);
}

}  // namespace
}  // namespace meldora
