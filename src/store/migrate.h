#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/settings_store.h"

namespace meldora {

inline constexpr std::string_view kIniFileName = "meldora.ini";
// What the old settings file is called once it has been brought over.
inline constexpr std::string_view kImportedIniFileName = "meldora.ini.imported";
inline constexpr std::string_view kIniSection = "Meldora Settings";
inline constexpr int kSettingsVersion = 50001;

// The old settings file: [section] headers and key=value lines, with CR LF or LF line ends.
class IniFile {
 public:
  // nullopt when the file cannot be read.
  static std::optional<IniFile> Open(const std::filesystem::path& file);
  static IniFile Parse(std::string_view text);

  // Section and key names compare without regard to case, as the old system's ini functions
  // did; the first of two equal keys wins.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  const Entry* Find(std::string_view section, std::string_view key) const;

  std::vector<Entry> entries_;
};

// Brings settings of any earlier version up to kSettingsVersion; run once at every start,
// before any other setting is read.
void MigrateSettings(SettingsStore& registry);
// Copies the old file's settings into the store.
void ImportIniSettings(SettingsStore& registry, const IniFile& ini);
// Deletes the saved games (*.mel) of the program folder that older versions wrote; a game
// this version can load is never deleted.
void DeleteSavedGames();

}  // namespace meldora
