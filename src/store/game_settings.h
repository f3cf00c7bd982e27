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

// "Beginner" is level 0, "Advanced" level 1, any other text the Expert.
int LevelFromName(const std::string& name);
const char* LevelName(int level);

}  // namespace meldora
