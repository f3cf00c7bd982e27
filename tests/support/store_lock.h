#pragma once

#include <filesystem>
#include <functional>

struct sqlite3;

namespace meldora::testing_support {

// Another copy of the game in the middle of using the store: a connection of its own that holds
// the store's write lock (others still read, but cannot write), or the whole store (others can
// neither read nor write), until the object goes.
class StoreLock {
 public:
  enum Kind { kWrite, kWhole };
  StoreLock(const std::filesystem::path& store, Kind kind);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

// Another process: runs body, which calls `stay` once it is ready; `stay` returns, and the
// process ends, when this object goes.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<void(const std::function<void()>& stay)>& body);
  ~OtherProcess();
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

 private:
  int pid_ = -1;
  int release_ = -1;  // closed to let the process end
};

}  // namespace meldora::testing_support
