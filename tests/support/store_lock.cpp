/*
 * Holds locks on a SQLite store from a second connection, and runs code in a forked child that
 * stays parked until released. StoreLock opens the file read-write and either begins an immediate
 * transaction, which takes the write lock, or switches to exclusive locking mode and reads the
 * vals table inside an exclusive transaction. Its destructor rolls back and closes the connection.
 * OtherProcess talks to its child through two pipes: the child closes the ready pipe to say it is
 * set, and the parent closes the release pipe to let stay return.
 */
#include "support/store_lock.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace meldora::testing_support {

StoreLock::StoreLock(const std::filesystem::path& store, Kind kind) {
  if (sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + store.string());
  // In a write-ahead log an exclusive locking mode keeps every other connection out, readers too.
  const char* sql = kind == kWhole ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM vals;"
                                   : "BEGIN IMMEDIATE";
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot lock the store: ") + sqlite3_errmsg(db_));
}

StoreLock::~StoreLock() {
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

OtherProcess::OtherProcess(const std::function<void(const std::function<void()>& stay)>& body) {
  std::array<int, 2> ready{};
  std::array<int, 2> release{};
  if (pipe(ready.data()) != 0 || pipe(release.data()) != 0) throw std::runtime_error("cannot make a pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    int status = 0;
    try {
      body([&] {
        close(ready[1]);
        char ignored = 0;
        // The read blocks until the parent closes its write end, then returns 0; a read
        // interrupted by a signal is retried.
        while (read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
      });
    } catch (...) {
      status = 1;
    }
    // _exit leaves out the parent's atexit handlers and static destructors in the child; a body
    // that throws gives status 1.
    _exit(status);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  // The other process is ready when it closes its end (or ends).
  char ignored = 0;
  while (read(ready[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
}

OtherProcess::~OtherProcess() {
  close(release_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace meldora::testing_support
