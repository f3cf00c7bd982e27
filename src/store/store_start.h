#pragma once

#include <functional>
#include <string>

#include "store/settings_store.h"

namespace meldora {

// Tells the player something about the settings store, in words.
using StoreNotice = std::function<void(const std::string& text)>;

// The store's part of every start, before any setting is read. From now on a write the store
// cannot take is told (the first of the run only) and the game goes on without it. A damaged
// store is moved aside, kept, and a fresh one takes its place, which is told too. Then old
// settings are brought over.
void StartSettingsStore(SettingsStore& registry, const StoreNotice& tell);

}  // namespace meldora
