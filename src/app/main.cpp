/*
 * Parses the arguments and answers help, version or a parse error on the console without starting
 * Qt. Otherwise it starts the application, installs logging, table accessibility and resources,
 * and sets the name, version and icon. A screenshot run forces the offscreen platform unless one
 * is already set, writes the picture and exits with that call's result. An interactive run shows
 * the splash and hands it to the main window, which takes ownership of it, then runs the event
 * loop.
 */
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/dialogs/form_helpers.h"
#include "app/dialogs/splash.h"
#include "app/main_window.h"
#include "app/screenshot.h"
#include "app/table/table_accessible.h"
#include "services/logging/store_logging.h"
#include "version.h"
#ifdef MELDORA_WITH_AUTOMATION
#include "app/automation.h"
#endif

namespace {

// The options that need no window are answered before Qt is started.
int AnswerWithoutWindow(const meldora::CommandLine& line) {
  // A parse error prints the message and the usage on standard error and exits with status 2.
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "meldora: %s\n\n%s", qPrintable(line.error), qPrintable(meldora::UsageText()));
    return 2;
  }
  // Help wins over version when both are given.
  if (line.help) std::printf("%s", qPrintable(meldora::UsageText()));
  else std::printf("Meldora %s (build %s)\n", meldora::kShortVersion, meldora::kVersion);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QStringList arguments;
  // Index 0, the program path, is skipped, so the parser only sees the options.
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const meldora::CommandLine line = meldora::ParseCommandLine(arguments);
  if (line.help || line.version || !line.error.isEmpty()) return AnswerWithoutWindow(line);

  // A screenshot needs no screen.
  if (!line.screenshotFile.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Constructed after the platform variable is set, since Qt reads it when the application starts.
  QApplication app(argc, argv);
  InstallStoreLogging();
  meldora::InstallTableAccessibility();
  meldora::RegisterResources();
  QApplication::setApplicationName("Meldora");
  QApplication::setApplicationVersion(meldora::kVersion);
  QApplication::setWindowIcon(QIcon(":/icons/meldora.svg"));
  if (!line.screenshotFile.isEmpty())
    return meldora::WriteScreenshot(line.screenshotFile, line.screenshotSize, line.seed);

  auto splash = std::make_unique<meldora::SplashScreen>();
  splash->show();
  // Repaint and processEvents draw the splash now, before the main window's constructor blocks the
  // event loop.
  splash->repaint();
  QApplication::processEvents();

  meldora::StartOptions options;
  options.parameter = line.parameter;
  options.seed = line.seed;
  // The window owns the splash from here on.
  meldora::MainWindow window(options, std::move(splash));
  window.show();
#ifdef MELDORA_WITH_AUTOMATION
  // Declared after the window, so it is destroyed before the window it refers to.
  std::unique_ptr<meldora::Automation> automation;
  if (qEnvironmentVariable("MELDORA_AUTOMATION") == "1") automation = std::make_unique<meldora::Automation>(window);
#endif
  return QApplication::exec();
}
