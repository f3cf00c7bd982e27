#pragma once

#include <string>
#include <string_view>

#include "store/key_value_tree.h"

namespace meldora {

inline constexpr std::string_view kProgramKey = "Software\\Tessaly Works\\Meldora";
// In the machine-wide scope: defaults an installer may have left for every user.
inline constexpr std::string_view kMachineWideKey = "Software\\Orvane Studio\\Meldora";

// A font as the settings keep it. The members hold the defaults.
struct StoredFont {
  int color = 0;  // 0x00BBGGRR
  int height = -11;
  std::string name = "MS Sans Serif";
  int pitch = 0;  // 0 default, 1 variable, 2 fixed
  int size = 8;   // points; applied after the height, so it wins
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  bool operator==(const StoredFont&) const = default;
};

class SettingsStore : public KeyValueTree {
 public:
  // The user's value if there is one, else the machine-wide one, else fallback.
  RegValue ReadSetting(std::string_view valuePath, const RegValue& fallback) const;
  // Where ReadSetting would look, telling a value nobody stored from one that cannot be read:
  // unreadable when the user's store cannot be read, whatever the machine-wide one holds.
  StoredValue LookUpSetting(std::string_view valuePath) const;

  // With the default of the settings table; throws std::logic_error when the table has
  // no default of that type for valuePath.
  int ReadSettingInt(std::string_view valuePath) const;
  bool ReadSettingBool(std::string_view valuePath) const;
  std::string ReadSettingString(std::string_view valuePath) const;

  // For values whose default the table leaves to the reader.
  int ReadSettingInt(std::string_view valuePath, int fallback) const;
  bool ReadSettingBool(std::string_view valuePath, bool fallback) const;
  std::string ReadSettingString(std::string_view valuePath, std::string_view fallback) const;

  // group + "\Font.Color", "\Font.Height", ... "\Font.StrikeOut".
  void WriteFont(std::string_view group, const StoredFont& font);
  StoredFont ReadFont(std::string_view group) const;
};

// The program's own instance: the user's key, everything else at its default.
SettingsStore MakeSettingsStore();

}  // namespace meldora
