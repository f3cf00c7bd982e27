/*
 * Runs the settings store's part of each start. It installs a write-error handler that tells the
 * player only once per run. It then checks the user store, and if the store is damaged it moves
 * the store aside, tells the player how that went and records the current settings version. Last
 * it migrates old settings. Both messages name the user store's file.
 */
#include "store/store_start.h"

#include <memory>
#include <utility>

#include "store/migrate.h"
#include "store/settings_table.h"

namespace meldora {

namespace {

std::string WriteFailedText(const std::string& reason) {
  return "Meldora cannot save its settings in " + StoreFile(Scope::User).string() + " (" + reason +
         "). The game goes on, but settings, scores and results changed from now on may not be kept.";
}

std::string DamagedText(const MovedStore& moved) {
  const std::string file = StoreFile(Scope::User).string();
  // An empty keptAs means the move failed, and failure then holds the reason.
  if (!moved.keptAs)
    return "The settings file " + file + " is damaged and cannot be read, nor moved aside (" + moved.failure +
           "). Meldora starts with the default settings.";
  return "The settings file " + file + " was damaged and could not be read. It has been kept as " +
         moved.keptAs->string() + ", and Meldora starts with fresh settings.";
}

}  // namespace

void StartSettingsStore(SettingsStore& registry, const StoreNotice& tell) {
  // The flag lives on the heap and is captured by value, so every copy that std::function makes of
  // the handler shares one told state.
  auto told = std::make_shared<bool>(false);
  registry.onWriteError = [tell, told](const std::string& reason) {
    // std::exchange sets the flag and returns its old value, so only the first failure reaches
    // tell.
    if (std::exchange(*told, true)) return;
    tell(WriteFailedText(reason));
  };
  if (ExamineStore(Scope::User) == StoreCondition::kDamaged) {
    const MovedStore moved = registry.MoveAside();
    tell(DamagedText(moved));
    // The damaged store had been brought up to date before; its old settings must not be
    // brought over again, which would delete the saved games.
    if (moved.keptAs) registry.WriteValue(kVersionSetting, kSettingsVersion);
  }
  // Runs whether or not the store was damaged.
  MigrateSettings(registry);
}

}  // namespace meldora
