#include "store/migrate.h"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/savegame/saved_game.h"
#include "store/paths.h"
#include "store/settings_table.h"
#include "store/text_split.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr int kOldBackgroundColor = 128;
constexpr std::string_view kSavedGameSuffix = ".mel";
// The image libraries of the oldest versions, and their settings file.
constexpr std::array<std::string_view, 4> kOldProgramFiles = {"MEL640.DLL", "MEL800.DLL", "MEL1024.DLL",
                                                              kIniFileName};

// An old setting: the entry is compared with matchText, which a missing entry also reads as.
struct IniImport {
  std::string_view entry;
  std::string_view matchText;
  std::string_view settingPath;
  bool isCount;  // written as 1 on a match, else 2; the others are written as the match itself
};

constexpr std::array<IniImport, 12> kIniImports = {{
    {"Music", "On", "Settings\\Music", false},
    {"Sound", "Yes", "Settings\\Sound", false},
    {"AutoSave", "Yes", "Settings\\AutoSave", false},
    {"Canasta Required", "Yes", "Settings\\Canasta Required", false},
    {"Draw Extra", "Yes", "Settings\\Draw Extra", false},
    {"Three Block", "Yes", "Settings\\Three Block", false},
    {"Add to Canasta", "Yes", "Settings\\Add to Canasta", false},
    {"Top card counts", "Yes", "Settings\\Top card counts", false},
    {"Initial block", "Yes", "Settings\\Initial block", false},
    {"Natural pair", "Yes", "Settings\\Natural pair", false},
    {"Number of Canastas", "One", "Settings\\Number of Canastas", true},
    {"Number of Cards", "One", "Settings\\Number of Cards", true},
}};

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

bool IsSavedGame(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.size() >= kSavedGameSuffix.size() &&
         EqualIgnoringCase(std::string_view(name).substr(name.size() - kSavedGameSuffix.size()), kSavedGameSuffix);
}

// A missing file, or one that cannot be removed, is no reason to stop the start.
void RemoveFileIfPresent(const fs::path& file) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(file, error))) return;
  fs::remove(file, error);
}

void DeleteOldProgramFiles() {
  const fs::path folder = OldSettingsDir();
  for (std::string_view name : kOldProgramFiles) RemoveFileIfPresent(folder / name);
}

// When the source cannot be read nothing is copied; the import goes on from the file already read.
void CopyIniToProgramFolder() {
  const fs::path source = OldSettingsDir() / kIniFileName;
  const fs::path programFolder = DataDir();
  std::error_code error;
  fs::create_directories(programFolder, error);
  // When one folder serves as both, copy_file refuses to copy the file onto itself.
  fs::copy_file(source, programFolder / kIniFileName, fs::copy_options::overwrite_existing, error);
}

// The old file is read once: afterwards it is kept under another name, so that a fresh store
// (deleting it is the usual way to reset the settings) does not bring it over again.
void MarkIniImported() {
  const fs::path ini = OldSettingsDir() / kIniFileName;
  std::error_code error;
  // Where the program folder is the Windows folder, the file is also the program folder's copy.
  if (fs::equivalent(ini, DataDir() / kIniFileName, error)) return;
  fs::rename(ini, OldSettingsDir() / kImportedIniFileName, error);
}

void UpgradeFrom(int version, SettingsStore& registry, const IniFile* ini) {
  if (ini != nullptr && version < 300) {
    CopyIniToProgramFolder();
    ImportIniSettings(registry, *ini);
  } else if (ini != nullptr && version == 300) {
    ImportIniSettings(registry, *ini);
  } else if (ini != nullptr && version < 400) {
    DeleteOldProgramFiles();
    DeleteSavedGames();
    ImportIniSettings(registry, *ini);
  } else if (version < 41499) {
    DeleteSavedGames();
  }
}

}  // namespace

std::optional<IniFile> IniFile::Open(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  if (stream.bad()) return std::nullopt;
  return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string section;
  std::string_view rest = WithoutByteOrderMark(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      section = Trim(line.substr(1, line.find(']') - 1));
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    ini.entries_.push_back(
        Entry{section, std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1)))});
  }
  return ini;
}

const IniFile::Entry* IniFile::Find(std::string_view section, std::string_view key) const {
  for (const Entry& entry : entries_)
    if (EqualIgnoringCase(entry.section, section) && EqualIgnoringCase(entry.key, key)) return &entry;
  return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const Entry* entry = Find(section, key);
  return entry != nullptr ? entry->value : std::string(fallback);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const Entry* entry = Find(section, key);
  if (entry == nullptr) return fallback;
  return AsInt(RegValue::Sz(entry->value)).value_or(fallback);
}

void MigrateSettings(SettingsStore& registry) {
  const StoredValue stored = registry.LookUpSetting(kVersionSetting);
  // A store that cannot be read now (locked by another copy, damaged, unreachable) is not a new
  // one: migrating it would delete saved games and overwrite settings of the current version.
  if (stored.state == ValueState::kUnreadable) return;
  int version = stored.state == ValueState::kPresent ? AsInt(stored.value).value_or(0) : 0;
  if (version == kSettingsVersion) return;
  std::optional<IniFile> ini;
  if (version == 0) {
    ini = IniFile::Open(OldSettingsDir() / kIniFileName);
    if (ini) version = ini->ReadInteger(kIniSection, "Version", 0);
  }
  if (version > 0) UpgradeFrom(version, registry, ini ? &*ini : nullptr);
  if (ini && version > 0) MarkIniImported();
  registry.WriteValue(kVersionSetting, kSettingsVersion);
}

void ImportIniSettings(SettingsStore& registry, const IniFile& ini) {
  registry.WriteValue(kBackgroundColorSetting, kOldBackgroundColor);
  for (const IniImport& row : kIniImports) {
    const bool matches = ini.ReadString(kIniSection, row.entry, row.matchText) == row.matchText;
    if (row.isCount)
      registry.WriteValue(row.settingPath, matches ? 1 : 2);
    else
      registry.WriteValue(row.settingPath, matches);
  }
}

void DeleteSavedGames() {
  // Collected first: removing entries while a folder is being read may skip some.
  std::vector<fs::path> savedGames;
  std::error_code error;
  for (fs::directory_iterator it(DataDir(), error), end; !error && it != end; it.increment(error))
    if (IsSavedGame(it->path()) && !IsCurrentSavedGame(it->path())) savedGames.push_back(it->path());
  for (const fs::path& file : savedGames) RemoveFileIfPresent(file);
}

}  // namespace meldora
