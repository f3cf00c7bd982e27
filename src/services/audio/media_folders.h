#pragma once

#include <filesystem>
#include <string>

namespace meldora {

// Where the game's own sounds and music lie: the folders a file name without
// a folder is taken from.
struct MediaFolders {
  std::filesystem::path sounds;
  std::filesystem::path music;
};

// MELDORA_MEDIA_DIR when set; else the data folder of an install beside the
// program (../share/meldora) or the build folder holding the program; else the
// install folder the program was built for. Each holds "sounds" and "music".
MediaFolders FindMediaFolders();
MediaFolders MediaFoldersIn(const std::filesystem::path& base);

// A name without a folder is taken from folder; a path stays as it is.
std::filesystem::path InFolder(const std::string& name, const std::filesystem::path& folder);

}  // namespace meldora
