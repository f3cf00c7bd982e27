/*
 * Reads settings from the user's tree first and falls back to a machine-wide tree, and stores a
 * font as nine separate values. The typed readers without a fallback take their default from the
 * settings table through TableDefault. The readers with a fallback convert the stored value with
 * AsInt, AsBool or AsString, and use the fallback whenever the conversion returns no value.
 * WriteFont and ReadFont both walk kFontValues, a list of name and member-pointer pairs, so they
 * always agree on names and order. MakeSettingsStore only sets the base key.
 */
#include "store/settings_store.h"

#include <array>
#include <stdexcept>
#include <utility>
#include <variant>

#include "store/settings_table.h"

namespace meldora {

namespace {

using FontMember = std::variant<int StoredFont::*, std::string StoredFont::*, bool StoredFont::*>;

// In the order they are written.
const std::array<std::pair<std::string_view, FontMember>, 9> kFontValues = {{
    {"Font.Color", &StoredFont::color},
    {"Font.Height", &StoredFont::height},
    {"Font.Name", &StoredFont::name},
    {"Font.Pitch", &StoredFont::pitch},
    {"Font.Size", &StoredFont::size},
    {"Font.Bold", &StoredFont::bold},
    {"Font.Italic", &StoredFont::italic},
    {"Font.Underline", &StoredFont::underline},
    {"Font.StrikeOut", &StoredFont::strikeOut},
}};

// Joins with one backslash: group "Chat" and name "Font.Size" give "Chat\Font.Size".
std::string FontValuePath(std::string_view group, std::string_view name) {
  return std::string(group) + "\\" + std::string(name);
}

// Returns a reference into the function-local static table, so it stays valid for the run. A
// computed row holds an empty string only so that the variant has a value, and it is refused as
// well: TableDefault<std::string>("Music\\Dir") throws.
template <class T>
const T& TableDefault(std::string_view valuePath) {
  const SettingDef& row = FindSetting(valuePath);
  // get_if gives null when the row's default has another type, e.g. asking for an int default of
  // "Settings\\Level", whose default is a string.
  const T* fallback = std::get_if<T>(&row.fallback);
  if (fallback == nullptr || row.computed)
    throw std::logic_error("The settings table has no default of this type for " + std::string(valuePath));
  return *fallback;
}

// These overloads are picked by the fallback's type, so the generic lambdas in ReadFont reach the
// reader that matches each member's type.
int ReadSettingAs(const SettingsStore& registry, std::string_view valuePath, int fallback) {
  return registry.ReadSettingInt(valuePath, fallback);
}

bool ReadSettingAs(const SettingsStore& registry, std::string_view valuePath, bool fallback) {
  return registry.ReadSettingBool(valuePath, fallback);
}

std::string ReadSettingAs(const SettingsStore& registry, std::string_view valuePath,
                          const std::string& fallback) {
  return registry.ReadSettingString(valuePath, fallback);
}

// Shares the user's tree's connections, so that each store stays opened once.
KeyValueTree MachineWide(const KeyValueTree& registry) {
  // Only scope and base key change on the copy; the caller's tree keeps the user's scope and key.
  KeyValueTree machineWide = registry;
  machineWide.scope = Scope::MachineWide;
  machineWide.baseKey = std::string(kMachineWideKey);
  return machineWide;
}

}  // namespace

// Existence decides, not the read result, so a value the user stored wins even when it equals
// fallback, and the machine-wide tree is asked only when the user's has nothing.
RegValue SettingsStore::ReadSetting(std::string_view valuePath, const RegValue& fallback) const {
  if (ValueExists(valuePath)) return ReadValue(valuePath, fallback);
  return MachineWide(*this).ReadValue(valuePath, fallback);
}

StoredValue SettingsStore::LookUpSetting(std::string_view valuePath) const {
  StoredValue user = LookUpValue(valuePath);
  // Any state but missing, unreadable included, ends the search here, so an unreadable user store
  // never falls through to the machine-wide one.
  if (user.state != ValueState::kMissing) return user;
  return MachineWide(*this).LookUpValue(valuePath);
}

int SettingsStore::ReadSettingInt(std::string_view valuePath) const {
  // TableDefault runs before anything is read, so an unknown path or a wrong type throws even when
  // a value is stored.
  return ReadSettingInt(valuePath, TableDefault<int>(valuePath));
}

bool SettingsStore::ReadSettingBool(std::string_view valuePath) const {
  return ReadSettingBool(valuePath, TableDefault<bool>(valuePath));
}

std::string SettingsStore::ReadSettingString(std::string_view valuePath) const {
  return ReadSettingString(valuePath, TableDefault<std::string>(valuePath));
}

int SettingsStore::ReadSettingInt(std::string_view valuePath, int fallback) const {
  // Reads with an empty RegValue as fallback and lets AsInt decide: whenever it returns no value,
  // fallback is the result.
  return AsInt(ReadSetting(valuePath, RegValue{})).value_or(fallback);
}

bool SettingsStore::ReadSettingBool(std::string_view valuePath, bool fallback) const {
  return AsBool(ReadSetting(valuePath, RegValue{})).value_or(fallback);
}

std::string SettingsStore::ReadSettingString(std::string_view valuePath, std::string_view fallback) const {
  return AsString(ReadSetting(valuePath, RegValue{})).value_or(std::string(fallback));
}

void SettingsStore::WriteFont(std::string_view group, const StoredFont& font) {
  // All nine values are written, defaults included.
  for (const auto& [name, member] : kFontValues)
    std::visit([&](auto field) { WriteValue(FontValuePath(group, name), font.*field); }, member);
}

StoredFont SettingsStore::ReadFont(std::string_view group) const {
  // Holds StoredFont's member initialisers, giving each value not stored its default, e.g. size 8
  // and name "MS Sans Serif".
  const StoredFont defaults;
  StoredFont font;
  // These reads pass explicit fallbacks and so never consult the settings table; font paths need
  // no rows there.
  for (const auto& [name, member] : kFontValues)
    std::visit([&](auto field) { font.*field = ReadSettingAs(*this, FontValuePath(group, name), defaults.*field); },
               member);
  return font;
}

SettingsStore MakeSettingsStore() {
  // Everything but the base key keeps KeyValueTree's defaults.
  SettingsStore registry;
  registry.baseKey = std::string(kProgramKey);
  return registry;
}

}  // namespace meldora
