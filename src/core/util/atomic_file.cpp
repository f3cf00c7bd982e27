#include "core/util/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace meldora {

namespace fs = std::filesystem;

namespace {

// Temporary files are named ".meldora-<process id>-<number>.tmp": short, so
// that any name the target may have can be saved, and telling whose they are.
// Other saves may run beside this one (two windows, a crashed run's leftover),
// so the name takes the process id and the first free number.
constexpr std::string_view kTemporaryPrefix = ".meldora-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kTemporaryNameTries = 100;
// As the system follows links when it opens a file.
constexpr int kMostLinksFollowed = 40;
// A leftover this old is stale even if its process id has been given to another process since.
constexpr auto kStaleAge = std::chrono::hours(24);

std::string SystemError() { return std::error_code(errno, std::generic_category()).message(); }

fs::path TemporaryName(const fs::path& folder, long pid, int n) {
  return folder / (std::string(kTemporaryPrefix) + std::to_string(pid) + "-" + std::to_string(n) +
                   std::string(kTemporarySuffix));
}

// The process that made a temporary file of ours, or nothing for any other name.
std::optional<long> TemporaryOwner(const std::string& name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  const std::string_view middle = std::string_view(name).substr(
      kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
  long pid = 0;
  int n = 0;
  const char* end = middle.data() + middle.size();
  auto [afterPid, pidError] = std::from_chars(middle.data(), end, pid);
  if (pidError != std::errc() || afterPid == end || *afterPid != '-' || pid <= 0) return std::nullopt;
  auto [afterNumber, numberError] = std::from_chars(afterPid + 1, end, n);
  if (numberError != std::errc() || afterNumber != end) return std::nullopt;
  return pid;
}

bool ProcessEnded(long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A link is followed to the file it names, so that the link stays and that file is replaced.
// nullopt when the links go round in a circle.
std::optional<fs::path> FileBehindLinks(fs::path file) {
  for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
    const fs::path link = fs::read_symlink(file, error);
    if (error) return file;
    file = link.is_absolute() ? link : file.parent_path() / link;
  }
  return std::nullopt;
}

// A file nobody may write, or this user may not, is refused as editors refuse it, even where
// the folder would let a rename put another file in its place (and even for root).
bool WriteProtected(const fs::path& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return (info.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0;
}

// The file to replace is readable to those the old one was readable to, and to nobody else
// while it is being written.
int CreateTemporaryBeside(const fs::path& target, mode_t mode, fs::path& temporary) {
  struct stat old {};
  const bool replacing = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    temporary = TemporaryName(target.parent_path(), getpid(), n);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && replacing && fchmod(fd, old.st_mode & 0777) != 0) {
      const int failure = errno;
      close(fd);
      unlink(temporary.c_str());
      errno = failure;
      return -1;
    }
    return fd;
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
  const std::optional<fs::path> file = FileBehindLinks(target_);
  if (!file) {
    errno = ELOOP;
    return Fail("cannot follow " + target_.string());
  }
  target_ = *file;
  if (WriteProtected(target_)) {
    errno = EACCES;
    return Fail(target_.string() + " is write-protected");
  }
  RemoveStaleTemporaries(target_.parent_path().empty() ? fs::path(".") : target_.parent_path());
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

void RemoveStaleTemporaries(const fs::path& folder) {
  const auto staleBefore = fs::file_time_type::clock::now() - kStaleAge;
  // Collected first: removing entries while a folder is being read may skip some.
  std::vector<fs::path> stale;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::optional<long> owner = TemporaryOwner(it->path().filename().string());
    std::error_code statError;
    if (!owner || !it->is_regular_file(statError)) continue;
    const fs::file_time_type written = it->last_write_time(statError);
    if (ProcessEnded(*owner) || (!statError && written < staleBefore)) stale.push_back(it->path());
  }
  for (const fs::path& file : stale) fs::remove(file, error);
}

}  // namespace meldora
