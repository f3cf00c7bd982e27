#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace meldora {

// What the window adds around the table, in device-independent pixels: the
// frame the window manager draws, the menu bar and the status bar.
struct WindowChrome {
  QMargins frame;
  int menuHeight = 0;
  int statusHeight = 0;

  QSize Around() const {
    return {frame.left() + frame.right(), frame.top() + frame.bottom() + menuHeight + statusHeight};
  }
};

// Where the window goes: the table size it lays out, the client size of the
// table (smaller than the table when even the smallest does not fit: the table
// then scales down) and its frame on the screen.
struct WindowFit {
  int resolution = 0;
  QSize tableArea;
  QRect frame;
};

// The largest table size whose window, chrome included, fits in the available
// area of a screen; the smallest when none does.
int FitResolution(QSize available, const WindowChrome& chrome);

// The available area of the screen that holds `point`; the first (primary)
// screen's when the point lies on none, as when its screen has gone.
QRect AvailableAreaAt(QPoint point, const std::vector<QRect>& availableAreas);

// The frame moved, and shrunk if it must be, so that title bar, menu bar and
// status bar all lie in the available area.
QRect KeepInside(QRect frame, QRect available);

// The window for a table size (at most the largest that fits) and a stored
// place and client size (empty: the table's own size), on the screens given
// by their available areas.
WindowFit FitWindow(int wantedResolution, QPoint storedTopLeft, QSize storedArea,
                    const std::vector<QRect>& availableAreas, const WindowChrome& chrome);

}  // namespace meldora
