/*
 * Reads and writes the window-placement setting, a string "left,top,size name" whose name indexes
 * kTableSizes, and loads the other settings the window reads at start from a SettingsStore. Any
 * string that cannot be parsed falls back to a default placement and never fails.
 */
#include "app/table/table_settings.h"

#include <charconv>

#include "core/rules/geometry.h"
#include "store/settings_store.h"
#include "store/settings_table.h"

namespace meldora {

namespace {

// The whole text must be one number: "" and "12x" both fail. from_chars accepts a leading minus
// but not a plus or spaces.
bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// An unknown name gives 0, the smallest table.
int ResolutionNamed(std::string_view name) {
  for (size_t i = 0; i < kTableSizes.size(); ++i)
    if (kTableSizes[i].name == name) return static_cast<int>(i);
  return 0;
}

}  // namespace

// Everything after the second comma is the name, commas included: "-8,20,X" gives top-left
// (-8,20). A missing comma or a bad number gives the default placement.
WindowPlacement ParseResolutionSetting(const std::string& text) {
  WindowPlacement placement;
  const size_t first = text.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
  int left = 0;
  int top = 0;
  const std::string_view all(text);
  const bool numbers = second != std::string::npos && ParseInt(all.substr(0, first), left) &&
                       ParseInt(all.substr(first + 1, second - first - 1), top);
  if (!numbers) return placement;  // the top-left corner and the smallest table
  placement.topLeft = {left, top};
  placement.resolution = ResolutionNamed(all.substr(second + 1));
  return placement;
}

// resolution must be a valid index into kTableSizes.
std::string FormatResolutionSetting(QPoint topLeft, int resolution) {
  return std::to_string(topLeft.x()) + "," + std::to_string(topLeft.y()) + "," +
         std::string(kTableSizes[resolution].name);
}

std::string DefaultResolutionSetting(int maxResolution) { return FormatResolutionSetting({0, 0}, maxResolution); }

TableSettings LoadTableSettings(const SettingsStore& store) {
  TableSettings settings;
  // The background is stored as an integer and turned into a colour by ColorFromStored.
  settings.background = ColorFromStored(store.ReadSettingInt(std::string(kBackgroundColorSetting)));
  settings.selectPlayerOnStartup = store.ReadSettingBool("Settings\\Select Player on startup");
  settings.autoSave = store.ReadSettingBool("Settings\\AutoSave");
  settings.showStatusbar = store.ReadSettingBool("Settings\\Show Statusbar");
  settings.cardMovement = store.ReadSettingBool("Settings\\Card Movement");
  settings.cardSpeed = store.ReadSettingInt("Settings\\Card Speed");
  settings.cardBacks = LoadCardBacks(store);
  return settings;
}

}  // namespace meldora
