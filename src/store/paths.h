#pragma once

#include <filesystem>

namespace meldora {

// Each folder can be redirected by an environment variable so that tests and
// packagers never touch the real home folder.

// The user's store (MELDORA_CONFIG_DIR, else $XDG_CONFIG_HOME/meldora).
std::filesystem::path UserConfigDir();
// Machine-wide defaults an installer may leave (MELDORA_MACHINE_CONFIG_DIR, else /etc/xdg/meldora).
std::filesystem::path MachineConfigDir();
// Writable program files such as autosave.mel (MELDORA_DATA_DIR, else $XDG_DATA_HOME/meldora).
std::filesystem::path DataDir();
// Where the old meldora.ini and its image libraries are looked for
// (MELDORA_OLD_SETTINGS_DIR or MELDORA_WINDOWS_DIR, else UserConfigDir()).
std::filesystem::path OldSettingsDir();

}  // namespace meldora
