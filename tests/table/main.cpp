#include <gtest/gtest.h>

#include <QApplication>

#include "form_helpers.h"

int main(int argc, char* argv[]) {
  // Widget tests need no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  meldora::RegisterResources();
  // Tests close windows and go on opening new ones.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
