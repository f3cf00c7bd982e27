/*
 * Fault helpers for tests that write files, each played in a forked child so the test process is
 * left untouched. RunInChild pipes what the body writes back to the parent together with the exit
 * status; RunAsUser first drops root to the user nobody; RunTogether holds its children on a pipe
 * until the parent closes it. MakeDiskFull either mounts a small tmpfs in a mount namespace of the
 * child's own and fills it, or, where that fails, sets the file size limit to zero; both changes
 * belong to the calling process alone.
 */
#include "support/faults.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace meldora::testing_support {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
// The tmpfs cap: everything setUp places must fit in it before FillDisk takes the rest.
constexpr const char* kSmallDiskSize = "size=256k";

// True only if the text reached the file; the namespace setup below stops at the first refused
// write.
bool WriteText(const char* file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  return static_cast<bool>(out.flush());
}

// A mount namespace of the child's own: root may make one; another user makes it inside a user
// namespace of its own, where it is root.
bool OwnMountNamespace() {
  if (geteuid() == 0) return unshare(CLONE_NEWNS) == 0;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  // The order is required: setgroups must be denied before an unprivileged process may write
  // gid_map; each map makes the caller's own id root inside, one id wide.
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Any false makes MakeDiskFull fall back to the file size limit.
bool MountSmallDisk(const fs::path& folder) {
  if (!OwnMountNamespace()) return false;
  // Nothing mounted here may reach the rest of the system.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSmallDiskSize) == 0;
}

void FillDisk(const fs::path& folder) {
  const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot make the filler file");
  // A write that returns less than asked, short or failed, moves on to half the size, down to
  // single bytes, so the last free byte is taken too.
  const std::vector<char> block(4096, 'f');
  // Smaller and smaller pieces, until not one byte more fits.
  for (size_t size = block.size(); size > 0; size /= 2)
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  close(fd);
}

}  // namespace

ChildResult RunInChild(const std::function<int(std::ostream& report)>& body) {
  std::array<int, 2> channel{};
  if (pipe(channel.data()) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    close(channel[0]);
    std::ostringstream report;
    // 99 is the status when body throws; the exception's message then goes into the report.
    int status = 99;
    try {
      status = body(report);
    } catch (const std::exception& error) {
      report << "exception: " << error.what();
    }
    // The report is sent only after body returns, in a loop because a pipe may take part of it per
    // write.
    const std::string text = report.str();
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = write(channel[1], text.data() + sent, text.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // _exit ends the child without running atexit handlers or destructors of the state copied from
    // the test process.
    _exit(status);
  }
  // The parent must close its own write end, or read would never see end of file.
  close(channel[1]);
  ChildResult result;
  std::array<char, 4096> buffer{};
  // Reading until end of file before waitpid lets a child with a long report finish writing
  // instead of blocking on a full pipe.
  for (ssize_t n; (n = read(channel[0], buffer.data(), buffer.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.report.append(buffer.data(), static_cast<size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool ActAsUser() {
  if (geteuid() != 0) return true;
  // Groups and gid go first, while still root; after setuid the process may no longer change them.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

ChildResult RunAsUser(const std::function<int(std::ostream& report)>& body) {
  // 90 marks a root that could not give its rights up, kept apart from the body's own statuses.
  return RunInChild([&](std::ostream& report) { return ActAsUser() ? body(report) : 90; });
}

std::vector<int> RunTogether(int count, const std::function<int(int index)>& body) {
  std::array<int, 2> start{};
  if (pipe(start.data()) != 0) throw std::runtime_error("cannot make a pipe");
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
      close(start[1]);
      // Let go when the parent closes its end: every child at once.
      char go = 0;
      // read returns 0 only once every write end is closed; each child closed its own, so the
      // parent's close releases them all together. Any other result gives status 3, and a throwing
      // body gives 1.
      const bool released = read(start[0], &go, 1) == 0;
      int status = 3;
      try {
        if (released) status = body(index);
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(child);
  }
  // Both ends are closed only after the last fork, so every child has the pipe before any is let
  // go.
  close(start[0]);
  close(start[1]);
  std::vector<int> statuses;
  for (const pid_t child : children) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

void OpenToEveryone(const fs::path& root, const fs::path& folder) {
  const fs::path below = folder.lexically_relative(root);
  // Refused when no relative path exists or it climbs out through "..".
  if (below.empty() || *below.begin() == "..") throw std::invalid_argument(folder.string() + " is not below the root");
  // Read and search for group and others on every folder on the way lets other users pass through;
  // only folder itself gets all bits, write included. perm_options::add keeps the bits already
  // set.
  const fs::perms through = fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec;
  fs::path step = root;
  fs::permissions(step, through, fs::perm_options::add);
  for (const fs::path& piece : below) {
    step /= piece;
    fs::permissions(step, through, fs::perm_options::add);
  }
  fs::permissions(folder, fs::perms::all, fs::perm_options::add);
}

void MakeReadOnly(const fs::path& path) {
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Only write bits are removed; root passes them anyway, which is why RunAsUser drops root.
  fs::permissions(path, write, fs::perm_options::remove);
}

std::string MakeDiskFull(const fs::path& folder, const std::function<void()>& setUp) {
  // On the small disk, setUp runs after the mount so its files land on the tmpfs, which FillDisk
  // then fills.
  if (MountSmallDisk(folder)) {
    setUp();
    FillDisk(folder);
    return "a full file system of its own";
  }
  // Here setUp runs before the limit, since with a limit of zero setUp could not grow a file
  // either.
  setUp();
  // Past the limit a write fails with EFBIG, once the signal that would end the process is ignored.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_FSIZE, &none) != 0) throw std::runtime_error("cannot limit the file size");
  return "no file may grow";
}

}  // namespace meldora::testing_support
