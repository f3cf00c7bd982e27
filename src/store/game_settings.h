#pragma once

#include "core/rules/game_state.h"
#include "core/rules/rules.h"

namespace meldora {

class SettingsStore;

// The rule variants as stored, with the defaults of the rules.
RuleSettings LoadRules(const SettingsStore& store);
void SaveRules(SettingsStore& store, const RuleSettings& rules);

// The settings the engine reads besides the rules: level, aggressiveness,
// the computer's pause, the mouse option and the whose-turn window.
PlayOptions LoadPlayOptions(const SettingsStore& store);

// The window as the player left it: the size of its table area (empty when
// never stored) and whether it was maximized. The table size itself stays in
// "Settings\\Resolution".
struct WindowState {
  int width = 0;
  int height = 0;
  bool maximized = false;
};
WindowState LoadWindowState(const SettingsStore& store);
void SaveWindowState(SettingsStore& store, const WindowState& state);

// "Beginner" is level 0, "Advanced" level 1, any other text the Expert.
int LevelFromName(const std::string& name);
const char* LevelName(int level);

}  // namespace meldora
