/*
 * Reads and writes the game's settings through a SettingsStore: the rule variants, the window's
 * table area and maximized state, and the play options. Rules follow the RuleFields table. Each is
 * read with the value from a default RuleSettings as its fallback, and all are saved together in
 * one WriteValues call. Window state is saved the same way. Level names map to numbers and back,
 * and any unknown name or number becomes Expert.
 */
#include "store/game_settings.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/settings_store.h"

namespace meldora {

RuleSettings LoadRules(const SettingsStore& store) {
  RuleSettings rules;
  const RuleSettings defaults;
  for (const RuleField& field : RuleFields())
    SetRule(rules, field, store.ReadSettingInt(field.settingPath, GetRule(defaults, field)));
  return rules;
}

// One transaction: a store that another copy holds makes the dialog wait once, not once a rule.
void SaveRules(SettingsStore& store, const RuleSettings& rules) {
  std::vector<std::pair<std::string, RegValue>> values;
  for (const RuleField& field : RuleFields()) {
    const int value = GetRule(rules, field);
    // Count fields keep their number. Other fields are flags stored as 0 or 1, so a 5 in a flag
    // field is written as 1.
    values.emplace_back(field.settingPath, RegValue::Dword(field.isCount ? value : value != 0));
  }
  store.WriteValues(values);
}

namespace {

constexpr std::string_view kTableAreaSetting = "Settings\\Table Area";
constexpr std::string_view kMaximizedSetting = "Settings\\Maximized";

}  // namespace

WindowState LoadWindowState(const SettingsStore& store) {
  WindowState state;
  // "width,height"; anything else is no stored size.
  const std::string area = store.ReadSettingString(kTableAreaSetting, "");
  // A text such as "800,600" gives 800 by 600. A text such as "800" or "0,600" resets both sides
  // to zero, which means no stored size.
  if (std::sscanf(area.c_str(), "%d,%d", &state.width, &state.height) != 2 || state.width <= 0 || state.height <= 0)
    state.width = state.height = 0;
  state.maximized = store.ReadSettingBool(kMaximizedSetting, false);
  return state;
}

void SaveWindowState(SettingsStore& store, const WindowState& state) {
  store.WriteValues({{std::string(kTableAreaSetting),
                      RegValue::Sz(std::to_string(state.width) + "," + std::to_string(state.height))},
                     {std::string(kMaximizedSetting), RegValue::Dword(state.maximized ? 1 : 0)}});
}

int LevelFromName(const std::string& name) {
  if (name == "Beginner") return kBeginner;
  if (name == "Advanced") return kAdvanced;
  return kExpert;
}

const char* LevelName(int level) {
  switch (level) {
    case kBeginner: return "Beginner";
    case kAdvanced: return "Advanced";
    default: return "Expert";
  }
}

PlayOptions LoadPlayOptions(const SettingsStore& store) {
  PlayOptions options;
  // Any text other than "Beginner" or "Advanced" yields Expert, and localLevel starts out equal to
  // the level read here.
  options.level = LevelFromName(store.ReadSettingString("Settings\\Level"));
  options.localLevel = options.level;
  options.aggression = store.ReadSettingInt("Settings\\Aggression");
  options.delayMs = store.ReadSettingInt("Settings\\Delay");
  // Any other text than the single click asks for two right clicks.
  options.discardClicks = store.ReadSettingString("Settings\\Mouse Options") == "Single Right Click" ? 1 : 2;
  options.showTurns = store.ReadSettingBool("Settings\\Show Turns");
  return options;
}

}  // namespace meldora
