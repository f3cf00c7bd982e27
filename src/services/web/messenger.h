#pragma once

#include <string>

namespace meldora {

class SettingsStore;

// The messenger's key, below the machine-wide root.
inline constexpr const char* kMessengerKey = "Software\\Mirabilis\\ICQ";

// Registers the program as an external game with the ICQ messenger, so that
// two of its users can start a network match from there. Only where the
// messenger's key exists in the machine-wide store (an installer would make
// it; on a plain Linux machine it does not exist and nothing happens). A
// store that cannot be written is no error: the start goes on.
void RegisterWithMessenger(const SettingsStore& store, const std::string& programPath,
                           const std::string& siteAddress);

}  // namespace meldora
