#include "savegame/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace meldora {

namespace fs = std::filesystem;

namespace {

// Other saves may run beside this one (two windows, a crashed run's leftover),
// so the temporary name takes the process id and the first free number.
constexpr int kTemporaryNameTries = 100;

std::string SystemError() { return std::error_code(errno, std::generic_category()).message(); }

int CreateTemporaryBeside(const fs::path& target, mode_t mode, fs::path& temporary) {
  const std::string stem = "." + target.filename().string() + "." + std::to_string(getpid()) + ".";
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    temporary = target.parent_path() / (stem + std::to_string(n) + ".tmp");
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes the rename itself survive a crash; the file is in place either way,
// so a folder that cannot be flushed is no reason to report a failure.
void FlushFolder(const fs::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, mode_t mode) : target_(std::move(target)), mode_(mode) {}

AtomicFile::~AtomicFile() {
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
}

bool AtomicFile::Fail(const std::string& what) {
  error_ = what + ": " + SystemError();
  return false;
}

bool AtomicFile::Write(std::string_view text) {
  const int fd = CreateTemporaryBeside(target_, mode_, temporary_);
  if (fd < 0) return Fail("cannot create a file in " + target_.parent_path().string());
  if (!WriteAll(fd, text) || fsync(fd) != 0) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return Fail("cannot write the file");
  }
  if (close(fd) != 0) return Fail("cannot write the file");
  written_ = true;
  return true;
}

bool AtomicFile::Commit() {
  if (!written_) return false;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail("cannot replace " + target_.string());
  committed_ = true;
  FlushFolder(target_.parent_path());
  return true;
}

std::optional<std::string> ReplaceFile(const fs::path& target, std::string_view text, mode_t mode) {
  AtomicFile file(target, mode);
  if (file.Write(text) && file.Commit()) return std::nullopt;
  return file.error();
}

}  // namespace meldora
