#include <gtest/gtest.h>

#include <QApplication>

#include "app/dialogs/form_helpers.h"

// The window tests' screen; other suites that share this main take Qt's own offscreen one.
#ifndef MELDORA_TEST_PLATFORM
#define MELDORA_TEST_PLATFORM "offscreen"
#endif

int main(int argc, char* argv[]) {
  // Widget tests need no screen, make no sound, and use the sounds of the source tree.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", MELDORA_TEST_PLATFORM);
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  if (qEnvironmentVariableIsEmpty("MELDORA_MEDIA_DIR")) qputenv("MELDORA_MEDIA_DIR", MELDORA_SOURCE_MEDIA_DIR);
  QApplication app(argc, argv);
  meldora::RegisterResources();
  // Tests close windows and go on opening new ones.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
