/*
 * Creates a fresh temporary root with mkdtemp and points four program folder variables at
 * subfolders of it, each through a ScopedEnv that remembers the variable's previous value and
 * restores or unsets it when destroyed. The subfolders themselves are never created here. The
 * destructor first drops those guards, then gives the owner full rights on the root and each
 * subfolder, and removes the whole tree, ignoring every error.
 */
#include "support/program_folders.h"

#include <stdlib.h>

#include <stdexcept>

namespace meldora::testing_support {

namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // A variable that was unset leaves old_ empty, so the destructor unsets it again instead of
  // setting it to an empty string.
  if (const char* old = getenv(name)) old_ = old;
  Apply(value);
}

ScopedEnv::~ScopedEnv() { Apply(old_); }

void ScopedEnv::Apply(const std::optional<std::string>& value) {
  if (value)
    setenv(name_, value->c_str(), 1);
  else
    unsetenv(name_);
}

ProgramFolders::ProgramFolders(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  root_ = pattern;
  const std::pair<const char*, fs::path> folders[] = {
      {"MELDORA_CONFIG_DIR", config()},
      {"MELDORA_MACHINE_CONFIG_DIR", machine()},
      {"MELDORA_DATA_DIR", data()},
      {"MELDORA_OLD_SETTINGS_DIR", windows()},
  };
  for (const auto& [name, folder] : folders) env_.push_back(std::make_unique<ScopedEnv>(name, folder.string()));
}

ProgramFolders::~ProgramFolders() {
  // The environment goes back before the folder is removed.
  env_.clear();
  std::error_code ignored;
  // A test may have made a folder read-only; the owner can always take it back.
  for (const fs::path& folder : {root_, config(), machine(), data(), windows()})
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

}  // namespace meldora::testing_support
