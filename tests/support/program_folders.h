#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace meldora::testing_support {

// Sets an environment variable for a while and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  void Apply(const std::optional<std::string>& value);
  const char* name_;
  std::optional<std::string> old_;
};

// Points every folder the program reads or writes at its own, not yet created,
// folder below a fresh temporary one, so no test reaches the real home folder;
// the environment comes back and the folder goes when the object does.
class ProgramFolders {
 public:
  explicit ProgramFolders(const std::string& prefix = "meldora");
  ~ProgramFolders();
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config() const { return root_ / "config"; }
  std::filesystem::path machine() const { return root_ / "machine"; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path windows() const { return root_ / "windows"; }

 private:
  std::filesystem::path root_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace meldora::testing_support
