/*
 * Builds a main window with the given seed and table size, shows it, finishes start-up and
 * processes pending events once so the grab is painted; returns 1 when saving fails.
 */
#include "app/screenshot.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "app/main_window.h"

namespace meldora {

int WriteScreenshot(const QString& file, int size, std::optional<std::uint64_t> seed) {
  StartOptions options;
  options.seed = seed;
  options.screenshotSize = size;
  MainWindow window(options);
  window.show();
  window.FinishStartUp();
  QApplication::processEvents();
  const QPixmap picture = window.grab();
  if (!picture.save(file, "PNG")) {
    std::fprintf(stderr, "meldora: cannot write %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}

}  // namespace meldora
