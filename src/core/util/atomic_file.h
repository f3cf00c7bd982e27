#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace meldora {

// Replaces a file as a whole or not at all. The text goes to a temporary file
// beside the target, is flushed to the disk, and only then renamed over the
// target: a crash or a failure at any step leaves the old file as it was.
// The new file keeps the old one's permission bits; a write-protected file is
// not replaced. A target that is a symbolic link stays one: the file it names
// is replaced, in that file's folder.
class AtomicFile {
 public:
  // mode: the new file's permissions before the umask (0600 for a secret).
  explicit AtomicFile(std::filesystem::path target, mode_t mode = 0666);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Writes the whole text to the temporary file and flushes it.
  bool Write(std::string_view text);
  // Puts the written file in the target's place.
  bool Commit();
  // Why the last step failed.
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what);

  std::filesystem::path target_;  // the file behind any links
  std::filesystem::path temporary_;
  mode_t mode_;
  std::string error_;
  bool written_ = false;
  bool committed_ = false;
};

// Write and Commit in one; the reason when the file could not be replaced.
std::optional<std::string> ReplaceFile(const std::filesystem::path& target, std::string_view text,
                                       mode_t mode = 0666);

// Deletes the temporary files of saves that a crash stopped in folder: only
// files named as AtomicFile names them, whose process has ended.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace meldora
