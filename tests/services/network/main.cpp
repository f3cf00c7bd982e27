#include <gtest/gtest.h>

#include <QCoreApplication>

// The library delivers its events through the Qt event loop of the test's thread.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
