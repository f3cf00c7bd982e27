/*
 * Registers the game with a messenger by writing its entries into that messenger's settings. A
 * copy of the store is pointed at the machine-wide messenger key. If that key exists, the same
 * nine string values are written under a default-preferences key and under one key for each owner
 * listed there. A failed write ends the writing and is swallowed.
 */
#include "services/web/messenger.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "store/settings_store.h"

namespace meldora {

namespace {

// Each value's path is key plus the value name. For example, key
// "Owners\\x\\Prefs\\Externals\\Meldora\\" gives "...\\Meldora\\Path", so every key passed here
// ends in a backslash.
std::vector<std::pair<std::string, RegValue>> ExternalGameValues(const std::string& key,
                                                                 const std::string& programPath,
                                                                 const std::string& siteAddress) {
  const std::vector<std::pair<const char*, std::string>> values = {
      {"Command Line", "/ip:%i"},
      {"Path", programPath},
      {"Client Path", programPath},
      {"Server Path", programPath},
      {"Client Command Line", "/ip:%i /join"},
      {"Server Command Line", "/ip:%i /invite"},
      {"URL", siteAddress},
      {"Type", "ClientServer"},
      {"Group", "Games"},
  };
  std::vector<std::pair<std::string, RegValue>> paths;
  for (const auto& [name, value] : values) paths.emplace_back(key + name, RegValue::Sz(value));
  return paths;
}

}  // namespace

void RegisterWithMessenger(const SettingsStore& store, const std::string& programPath,
                           const std::string& siteAddress) {
  // A copy, so the caller's store keeps its own scope and base key.
  SettingsStore messenger = store;
  messenger.scope = Scope::MachineWide;
  messenger.baseKey = kMessengerKey;
  // The empty path tests the base key itself.
  if (!messenger.KeyExists("")) return;
  std::vector<std::string> keys = {"DefaultPrefs\\GlobalExt\\Meldora\\"};
  std::vector<std::string> owners;
  // With no owners found, only the default-preferences key is written.
  messenger.GetKeyNames("Owners", owners);
  for (const std::string& owner : owners) keys.push_back("Owners\\" + owner + "\\Prefs\\Externals\\Meldora\\");
  // The first key that throws ends the loop, so the keys after it get no values.
  try {
    for (const std::string& key : keys) messenger.WriteValues(ExternalGameValues(key, programPath, siteAddress));
  } catch (const std::exception&) {
    // The machine-wide store is usually not ours to write; the game starts all the same.
  }
}

}  // namespace meldora
