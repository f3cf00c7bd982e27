#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace meldora {

// Paths the settings code itself names.
inline constexpr std::string_view kVersionSetting = "Settings\\Version";
inline constexpr std::string_view kBackgroundColorSetting = "Settings\\Background Color";

// A setting's type is the type of its default.
using SettingDefault = std::variant<int, bool, std::string>;

// One value the program keeps, with the default its readers get when nothing is stored.
struct SettingDef {
  std::string path;  // value path below the program's key
  SettingDefault fallback;
  bool numbered = false;  // one of a list: the stored name is path followed by a number
  bool computed = false;  // the default depends on the machine, so its reader supplies it
};

// Every value the program keeps, the rule variants included.
const std::vector<SettingDef>& SettingsTable();

// The row of valuePath, names compared without regard to case;
// throws std::invalid_argument for a value the table does not hold.
const SettingDef& FindSetting(std::string_view valuePath);

}  // namespace meldora
