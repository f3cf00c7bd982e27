/*
 * Picks the base folder that holds the game's "sounds" and "music" folders. The MELDORA_MEDIA_DIR
 * environment variable wins outright. Otherwise the first candidate whose "sounds" is a directory
 * wins. Failing all of those, the built-in install folder is used, whether or not it exists.
 */
#include "services/audio/media_folders.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace meldora {

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
  std::error_code error;
  // The running program's path comes from the /proc/self/exe link. When it cannot be read, the
  // empty result leaves out both program-relative candidates.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

}  // namespace

MediaFolders MediaFoldersIn(const fs::path& base) { return {base / "sounds", base / "music"}; }

MediaFolders FindMediaFolders() {
  if (const char* dir = std::getenv("MELDORA_MEDIA_DIR"); dir != nullptr && *dir != '\0')
    return MediaFoldersIn(dir);
  std::vector<fs::path> candidates;
  if (const fs::path program = ProgramFolder(); !program.empty()) {
    candidates.push_back(program.parent_path() / "share" / "meldora");
    candidates.push_back(program);
  }
  const fs::path installed = MELDORA_INSTALLED_DATA_DIR;
  candidates.push_back(installed);
  for (const fs::path& base : candidates) {
    std::error_code error;
    // Only "sounds" is checked, so a base with no "music" folder can still be chosen.
    if (fs::is_directory(base / "sounds", error)) return MediaFoldersIn(base);
  }
  return MediaFoldersIn(installed);
}

fs::path InFolder(const std::string& name, const fs::path& folder) {
  // Any slash marks a path used as given: "x.wav" becomes folder/x.wav, but "a/x.wav" stays as it
  // is.
  if (name.find('/') != std::string::npos) return fs::path(name);
  return folder / name;
}

}  // namespace meldora
