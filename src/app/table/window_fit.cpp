/*
 * Fits the table window to the screens: picks the largest table size that fits the screen under
 * the stored top-left corner, capped at the wanted size. It then sizes the table area and keeps
 * the whole frame, chrome included, within that screen.
 */
#include "app/table/window_fit.h"

#include <algorithm>

#include "core/rules/geometry.h"

namespace meldora {

namespace {

QSize TableSizeOf(int resolution) {
  return {kTableSizes[resolution].windowWidth, kTableSizes[resolution].windowHeight};
}

}  // namespace

int FitResolution(QSize available, const WindowChrome& chrome) {
  // Tries the largest size first, down to index 1. Index 0 is returned when nothing larger fits,
  // even if index 0 does not fit either.
  for (int resolution = static_cast<int>(kTableSizes.size()) - 1; resolution > 0; --resolution) {
    const QSize window = TableSizeOf(resolution) + chrome.Around();
    if (window.width() <= available.width() && window.height() <= available.height()) return resolution;
  }
  return 0;
}

QRect AvailableAreaAt(QPoint point, const std::vector<QRect>& availableAreas) {
  for (const QRect& area : availableAreas)
    if (area.contains(point)) return area;
  // A point on no screen falls back to the first area; an empty list gives an empty rectangle.
  return availableAreas.empty() ? QRect() : availableAreas.front();
}

QRect KeepInside(QRect frame, QRect available) {
  const QSize size = frame.size().boundedTo(available.size());
  // The size is bounded first, so the clamp limits stay ordered. A frame at (1900,0) of size
  // 400×300 on a 1920×1080 screen moves to left 1520.
  const int left = std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width());
  const int top = std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height());
  return {QPoint(left, top), size};
}

WindowFit FitWindow(int wantedResolution, QPoint storedTopLeft, QSize storedArea,
                    const std::vector<QRect>& availableAreas, const WindowChrome& chrome) {
  const QRect available = AvailableAreaAt(storedTopLeft, availableAreas);
  WindowFit fit;
  fit.resolution = std::min(wantedResolution, FitResolution(available.size(), chrome));
  // Never negative, even on a screen smaller than the chrome.
  const QSize room = (available.size() - chrome.Around()).expandedTo(QSize(0, 0));
  // A stored area wins over the chosen size's table; either one is cut down to the room left.
  fit.tableArea = (!storedArea.isEmpty() ? storedArea : TableSizeOf(fit.resolution)).boundedTo(room);
  fit.frame = KeepInside(QRect(storedTopLeft, fit.tableArea + chrome.Around()), available);
  return fit;
}

}  // namespace meldora
