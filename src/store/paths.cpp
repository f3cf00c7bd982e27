/*
 * Works out the program's folders from environment variables. A MELDORA_* variable that is set and
 * not empty is taken as the folder itself. Otherwise an absolute XDG base folder, or the home
 * folder plus a fixed subpath, gets "meldora" appended.
 */
#include "store/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFolderName = "meldora";

std::optional<fs::path> PathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

// The XDG rules say a relative base folder is invalid and must be ignored.
std::optional<fs::path> XdgBaseDir(const char* name) {
  std::optional<fs::path> dir = PathFromEnvironment(name);
  if (dir && dir->is_absolute()) return dir;
  return std::nullopt;
}

fs::path HomeDir() {
  // HOME is used first. Without it, the user's password database entry gives the home folder, and
  // with neither the call throws.
  if (std::optional<fs::path> home = PathFromEnvironment("HOME")) return *home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return fs::path(entry->pw_dir);
  throw std::runtime_error("Cannot find the home folder: HOME is not set");
}

fs::path OverriddenOr(const char* overrideName, const char* xdgName, const fs::path& relativeToHome) {
  if (std::optional<fs::path> dir = PathFromEnvironment(overrideName)) return *dir;
  // With XDG_CONFIG_HOME unset and HOME=/home/u, UserConfigDir gives /home/u/.config/meldora.
  // HomeDir is called even when the XDG folder is set, because value_or takes an already evaluated
  // argument.
  return XdgBaseDir(xdgName).value_or(HomeDir() / relativeToHome) / kProgramFolderName;
}

}  // namespace

fs::path UserConfigDir() { return OverriddenOr("MELDORA_CONFIG_DIR", "XDG_CONFIG_HOME", ".config"); }

fs::path MachineConfigDir() {
  return PathFromEnvironment("MELDORA_MACHINE_CONFIG_DIR").value_or(fs::path("/etc/xdg") / kProgramFolderName);
}

fs::path DataDir() { return OverriddenOr("MELDORA_DATA_DIR", "XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path OldSettingsDir() {
  // MELDORA_WINDOWS_DIR is the variable's first name, still taken.
  if (std::optional<fs::path> dir = PathFromEnvironment("MELDORA_OLD_SETTINGS_DIR")) return *dir;
  return PathFromEnvironment("MELDORA_WINDOWS_DIR").value_or(UserConfigDir());
}

}  // namespace meldora
