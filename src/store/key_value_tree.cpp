#include "store/key_value_tree.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <utility>

#include "store/paths.h"
#include "store/text_split.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFileName = "settings.sqlite";
// Long enough for another process to finish its write, so that concurrent writers wait rather than fail.
constexpr int kBusyTimeoutMs = 5000;
// The registry refuses to nest keys deeper than this.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::int64_t kTopLevel = 0;  // parent of the scopes' top keys

// The top key of each scope's tree, as the stores written so far name it.
constexpr std::string_view TopKeyName(Scope scope) {
  return scope == Scope::User ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

constexpr const char* kTooDeepText = "Too many entries.";
constexpr const char* kUnknownTypeText = "Unknown data type.";
constexpr const char* kCannotOpenText = "Can't open file.";
constexpr const char* kReadOnlyText = "attempt to write a readonly database";

// Names compare without regard to case and keep the case they were first written with.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key_id INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data,"
    "  UNIQUE(key_id, name));";

// A failure of the database, with SQLite's extended result code.
class DatabaseError : public StoreError {
 public:
  DatabaseError(const std::string& what, int code) : StoreError(what), code_(code) {}
  int Code() const { return code_; }
  int PrimaryCode() const { return code_ & 0xFF; }

 private:
  int code_;
};

}  // namespace

class StoreConnection {
 public:
  // nullopt when the file cannot be opened with these flags.
  static std::optional<StoreConnection> Open(const std::string& file, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db);
      return std::nullopt;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return StoreConnection(db);
  }

  StoreConnection(StoreConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  StoreConnection& operator=(StoreConnection&&) = delete;
  ~StoreConnection() { sqlite3_close_v2(db_); }

  sqlite3* Handle() const { return db_; }

  void Exec(const char* sql) const {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }

  // For statements whose failure leaves the store usable.
  void TryExec(const char* sql) const noexcept { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  [[noreturn]] void Fail() const { throw DatabaseError(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_)); }

  int Changes() const { return sqlite3_changes(db_); }

  // Moves the log into the store file and empties it, unless another connection is using the
  // log: that one would hold this write up, so the next write tries again.
  void TryEmptyLog() const noexcept {
    sqlite3_busy_timeout(db_, 0);
    TryExec("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }

  // On closing, SQLite removes the write-ahead log by its name; once the file has been moved
  // or replaced, that name may be a newer store's log.
  void KeepLogOnClose() const noexcept {
    int keep = 1;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  }

 private:
  explicit StoreConnection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

namespace {

class Statement {
 public:
  Statement(const StoreConnection& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) db.Fail();
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  Statement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
  }

  Statement& Bind(int index, std::int64_t number) { return Check(sqlite3_bind_int64(stmt_, index, number)); }

  Statement& Bind(int index, std::string_view text) {
    // A null pointer would bind NULL instead of an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    return Check(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }

  Statement& Bind(int index, const std::vector<std::uint8_t>& bytes) {
    // Likewise an empty vector may have no data pointer.
    if (bytes.empty()) return Check(sqlite3_bind_zeroblob(stmt_, index, 0));
    return Check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }

  // True while a row is ready.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.Fail();
    return false;
  }

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

  std::vector<std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt_, column));
  }

 private:
  Statement& Check(int rc) {
    if (rc != SQLITE_OK) db_.Fail();
    return *this;
  }

  const StoreConnection& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back unless committed, so that a failed write leaves the store as it was.
class WriteTransaction {
 public:
  explicit WriteTransaction(const StoreConnection& db) : db_(db) {
    // IMMEDIATE takes the write lock up front; a deferred transaction could fail
    // when upgrading its read lock instead of waiting for the other writer.
    db_.Exec("BEGIN IMMEDIATE");
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    if (!committed_) db_.TryExec("ROLLBACK");
  }
  void Commit() {
    db_.Exec("COMMIT");
    committed_ = true;
  }

 private:
  const StoreConnection& db_;
  bool committed_ = false;
};

std::optional<std::int64_t> FindKey(const StoreConnection& db, const std::vector<std::string>& pieces) {
  Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  std::int64_t id = kTopLevel;
  for (const std::string& piece : pieces) {
    if (!find.Reset().Bind(1, id).Bind(2, piece).Step()) return std::nullopt;
    id = find.Int(0);
  }
  return id;
}

std::int64_t CreateKey(const StoreConnection& db, const std::vector<std::string>& pieces) {
  Statement insert(db, "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT DO NOTHING");
  Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  std::int64_t id = kTopLevel;
  for (const std::string& piece : pieces) {
    insert.Reset().Bind(1, id).Bind(2, piece).Step();
    find.Reset().Bind(1, id).Bind(2, piece).Step();
    id = find.Int(0);
  }
  return id;
}

RegValue DecodeValue(RegType type, const Statement& row, int dataColumn) {
  switch (type) {
    case RegType::Dword: return RegValue::Dword(static_cast<std::int32_t>(row.Int(dataColumn)));
    case RegType::Sz: return RegValue::Sz(row.Text(dataColumn));
    case RegType::ExpandSz: return RegValue::ExpandSz(row.Text(dataColumn));
    case RegType::Binary: return RegValue::Binary(row.Blob(dataColumn));
    case RegType::None: break;
  }
  // A type written by someone else that the store has no counterpart for.
  return RegValue{};
}

std::optional<RegValue> FindValue(const StoreConnection& db, std::int64_t keyId, std::string_view name) {
  Statement find(db, "SELECT type, data FROM vals WHERE key_id = ?1 AND name = ?2");
  if (!find.Bind(1, keyId).Bind(2, name).Step()) return std::nullopt;
  return DecodeValue(static_cast<RegType>(find.Int(0)), find, 1);
}

void BindData(Statement& statement, int index, const RegValue& value) {
  if (value.type == RegType::Dword)
    statement.Bind(index, std::int64_t{value.integer});
  else if (value.type == RegType::Binary)
    statement.Bind(index, value.bytes);
  else
    statement.Bind(index, value.text);
}

void PutValue(const StoreConnection& db, std::int64_t keyId, std::string_view name, const RegValue& value) {
  Statement put(db,
                "INSERT INTO vals(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  put.Bind(1, keyId).Bind(2, name).Bind(3, std::int64_t{static_cast<int>(value.type)});
  BindData(put, 4, value);
  put.Step();
}

bool RemoveValue(const StoreConnection& db, std::int64_t keyId, std::string_view name) {
  Statement remove(db, "DELETE FROM vals WHERE key_id = ?1 AND name = ?2");
  remove.Bind(1, keyId).Bind(2, name).Step();
  return db.Changes() > 0;
}

std::vector<std::string> Names(const StoreConnection& db, const char* sql, std::int64_t keyId) {
  Statement list(db, sql);
  list.Bind(1, keyId);
  std::vector<std::string> names;
  while (list.Step()) names.push_back(list.Text(0));
  return names;
}

std::vector<std::string> SubkeyNames(const StoreConnection& db, std::int64_t keyId) {
  return Names(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name", keyId);
}

std::vector<std::string> ValueNames(const StoreConnection& db, std::int64_t keyId) {
  return Names(db, "SELECT name FROM vals WHERE key_id = ?1 ORDER BY name", keyId);
}

void RemoveKeyTree(const StoreConnection& db, std::int64_t keyId) {
  Statement tree(db,
                 "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                 "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) SELECT id FROM tree");
  tree.Bind(1, keyId);
  std::vector<std::int64_t> ids;
  while (tree.Step()) ids.push_back(tree.Int(0));
  Statement removeValues(db, "DELETE FROM vals WHERE key_id = ?1");
  Statement removeKey(db, "DELETE FROM keys WHERE id = ?1");
  for (std::int64_t id : ids) {
    removeValues.Reset().Bind(1, id).Step();
    removeKey.Reset().Bind(1, id).Step();
  }
}

std::vector<std::string> SplitPath(std::string_view path) { return Split(path, "\\"); }

bool IsMissing(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  return status.type() == fs::file_type::not_found ||
         error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// The file as a URI, so that options can follow it.
std::string FileUri(const fs::path& file) {
  std::error_code ignored;
  const std::string path = fs::absolute(file, ignored).string();
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      std::array<char, 4> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "%%%02X", c);
      uri += escaped.data();
    }
  }
  return uri;
}

// A reader sets up the shared index of a write-ahead log beside the store; in a folder it cannot
// write, or on a full disk, that fails while no other program has the store open.
bool LogIndexUnavailable(const DatabaseError& error) {
  switch (error.Code()) {
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_DIRECTORY:
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
      return true;
    default:
      return error.PrimaryCode() == SQLITE_CANTOPEN;
  }
}

// The write-ahead log beside a store holds no changes (a reader that could not go on may
// have left it made but empty).
bool LogEmpty(const fs::path& file) {
  const fs::path log = file.string() + "-wal";
  std::error_code error;
  return IsMissing(log) || fs::file_size(log, error) == 0;
}

bool HasSchema(const StoreConnection& db) {
  Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'vals'");
  return find.Step();
}

}  // namespace

// The open store of each scope, shared by a tree and its copies. Every use of a connection
// holds the lock, so that copies on other threads never come between each other's transactions.
class StoreConnections {
 public:
  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }

  // The scope's open store, opened when there is none yet or the file is not as this store
  // left it (replaced, moved, or changed by another program); nullptr when it cannot be opened. A read never creates a store: create makes
  // the store and its folder when they are missing.
  const StoreConnection* Get(Scope scope, const fs::path& file, bool create) {
    Slot& slot = slots_[Index(scope)];
    const std::optional<FileId> id = IdOf(file);
    if (slot.db && (slot.file != file || id != slot.id)) Close(scope, true);
    if (!slot.db) {
      if (create) {
        std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be opened
        fs::create_directories(file.parent_path(), ignored);
      }
      std::optional<StoreConnection> opened =
          StoreConnection::Open(file.string(), SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
      if (!opened) return nullptr;
      slot.db.emplace(std::move(*opened));
      slot.file = file;
      slot.id = IdOf(file);
      slot.logModeSet = false;
    }
    // The user's store is written by every running copy of the game; with a write-ahead log
    // readers never wait for a writer. The machine-wide store keeps the rollback journal, which
    // (unlike the log) lets readers open it in a folder they cannot write.
    if (create && scope == Scope::User && !std::exchange(slot.logModeSet, true))
      slot.db->TryExec("PRAGMA journal_mode=WAL");
    return &*slot.db;
  }

  // Takes the file as it is now as the one this store left, after a write of its own.
  void Remember(Scope scope) {
    Slot& slot = slots_[Index(scope)];
    slot.id = IdOf(slot.file);
  }

  // Closes the scope's store, to be opened anew at its next use; not while a write is under way
  // on it. fileGone: the file was moved or replaced under the connection.
  void Close(Scope scope, bool fileGone = false) {
    Slot& slot = slots_[Index(scope)];
    if (!slot.db || slot.writing) return;
    if (fileGone) slot.db->KeepLogOnClose();
    slot.db.reset();
  }

  // Marks the scope's store as inside a write transaction while it lives.
  class Writing {
   public:
    Writing(StoreConnections& connections, Scope scope) : writing_(connections.slots_[Index(scope)].writing) {
      writing_ = true;
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    ~Writing() { writing_ = false; }

   private:
    bool& writing_;
  };

 private:
  // A file changed in place keeps its inode; its size or time of change gives it away.
  struct FileId {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t changedNs;
    bool operator==(const FileId&) const = default;
  };
  struct Slot {
    std::optional<StoreConnection> db;
    fs::path file;
    std::optional<FileId> id;
    bool logModeSet = false;
    bool writing = false;
  };

  static std::size_t Index(Scope scope) { return scope == Scope::User ? 0 : 1; }

  static std::optional<FileId> IdOf(const fs::path& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino, status.st_size,
                  std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
  }

  std::array<Slot, 2> slots_;
  std::recursive_mutex mutex_;
};

namespace {

std::mutex faultObserverMutex;
StoreFaultObserver faultObserver;

void ReportFault(const fs::path& file, std::string action, std::string reason) {
  const std::lock_guard lock(faultObserverMutex);
  if (faultObserver) faultObserver(StoreFault{file.string(), std::move(action), std::move(reason)});
}

// Runs read on the store at name opened for this read alone, read-only: a connection that may
// write could change what lies beside the store (it resets a log it finds broken).
template <class Result, class Read>
std::optional<Result> ReadOnce(const std::string& name, int flags, Read read) {
  std::optional<StoreConnection> db = StoreConnection::Open(name, flags | SQLITE_OPEN_READONLY);
  if (!db) throw DatabaseError("unable to open database file", SQLITE_CANTOPEN);
  if (!HasSchema(*db)) return std::nullopt;
  return read(*db);
}

// With no log waiting to be merged the file alone holds everything: it is read as it stands.
template <class Result, class Read>
std::optional<Result> ReadAsItStands(const DatabaseError& error, const fs::path& file, Read read) {
  if (!LogIndexUnavailable(error) || !LogEmpty(file)) throw error;
  return ReadOnce<Result>(FileUri(file) + "?immutable=1", SQLITE_OPEN_URI, read);
}

// Runs read on the scope's store. nullopt when the store, or what read looks for, is missing; a
// store that cannot be read throws DatabaseError.
template <class Result, class Read>
std::optional<Result> ReadStoreFile(StoreConnections& connections, Scope scope, const fs::path& file, Read read) {
  const auto lock = connections.Lock();
  if (IsMissing(file)) {
    connections.Close(scope, true);
    return std::nullopt;
  }
  try {
    const StoreConnection* db = connections.Get(scope, file, false);
    if (db == nullptr) throw DatabaseError("unable to open database file", SQLITE_CANTOPEN);
    if (!HasSchema(*db)) return std::nullopt;
    return read(*db);
  } catch (const DatabaseError& error) {
    connections.Close(scope);
    return ReadAsItStands<Result>(error, file, read);
  }
}

// The store as a whole, looked at without changing anything.
std::optional<bool> ReadSoundness(const fs::path& file, bool (*check)(const StoreConnection&)) {
  try {
    return ReadOnce<bool>(file.string(), 0, check);
  } catch (const DatabaseError& error) {
    return ReadAsItStands<bool>(error, file, check);
  }
}

// Every page is looked at: a store damaged past its first page reads until a read reaches it.
bool PassesQuickCheck(const StoreConnection& db) {
  Statement check(db, "PRAGMA quick_check");
  bool ok = true;
  while (check.Step()) ok = ok && check.Text(0) == "ok";
  return ok;
}

// Where a damaged store is kept: its name, ".damaged-", the date and time, and a number
// when that name is taken.
fs::path AsideName(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
  const std::string base = file.string() + ".damaged-" + stamp.data();
  fs::path aside = base;
  for (int n = 2; !IsMissing(aside) || !IsMissing(aside.string() + "-wal"); ++n)
    aside = base + "-" + std::to_string(n);
  return aside;
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  std::int32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

bool HoldsText(const RegValue& value) { return value.type == RegType::Sz || value.type == RegType::ExpandSz; }

// The stored path of a key: the scope's top key, base key, then the key below the base key.
std::vector<std::string> KeyPieces(const KeyValueTree& registry, std::string_view relativeKeyPath) {
  std::vector<std::string> pieces{std::string(TopKeyName(registry.scope))};
  for (std::string_view part : {std::string_view(registry.baseKey), relativeKeyPath})
    for (std::string& piece : SplitPath(part)) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace

void SetStoreFaultObserver(StoreFaultObserver observer) {
  const std::lock_guard lock(faultObserverMutex);
  faultObserver = std::move(observer);
}

RegValue RegValue::Dword(std::int32_t value) { return RegValue{RegType::Dword, value, {}, {}}; }
RegValue RegValue::Sz(std::string value) { return RegValue{RegType::Sz, 0, std::move(value), {}}; }
RegValue RegValue::ExpandSz(std::string value) { return RegValue{RegType::ExpandSz, 0, std::move(value), {}}; }
RegValue RegValue::Binary(std::vector<std::uint8_t> value) {
  return RegValue{RegType::Binary, 0, {}, std::move(value)};
}

std::optional<std::int32_t> AsInt(const RegValue& value) {
  if (value.type == RegType::Dword) return value.integer;
  if (HoldsText(value)) return ParseDecimal(value.text);
  return std::nullopt;
}

std::optional<bool> AsBool(const RegValue& value) {
  const std::optional<std::int32_t> number = AsInt(value);
  if (!number) return std::nullopt;
  return *number != 0;
}

std::optional<std::string> AsString(const RegValue& value) {
  if (HoldsText(value)) return value.text;
  if (value.type == RegType::Dword) return std::to_string(value.integer);
  return std::nullopt;
}

std::optional<double> AsDouble(const RegValue& value) {
  double number = 0;
  if (value.type != RegType::Binary || value.bytes.size() != sizeof number) return std::nullopt;
  std::memcpy(&number, value.bytes.data(), sizeof number);
  return number;
}

fs::path StoreFile(Scope scope) {
  return (scope == Scope::User ? UserConfigDir() : MachineConfigDir()) / kStoreFileName;
}

StoreCondition ExamineStore(Scope scope) {
  const fs::path file = StoreFile(scope);
  if (IsMissing(file)) return StoreCondition::kMissing;
  try {
    const std::optional<bool> sound = ReadSoundness(file, PassesQuickCheck);
    return sound.value_or(true) ? StoreCondition::kSound : StoreCondition::kDamaged;
  } catch (const DatabaseError& error) {
    ReportFault(file, "examine", error.what());
    const bool damaged = error.PrimaryCode() == SQLITE_NOTADB || error.PrimaryCode() == SQLITE_CORRUPT;
    return damaged ? StoreCondition::kDamaged : StoreCondition::kUnreadable;
  } catch (const std::exception& error) {
    ReportFault(file, "examine", error.what());
    return StoreCondition::kUnreadable;
  }
}

MovedStore MoveStoreAside(Scope scope) {
  const fs::path file = StoreFile(scope);
  const fs::path aside = AsideName(file);
  // The log first: left beside a fresh store it would be read into it.
  for (const char* part : {"-wal", "-journal", ""}) {
    const fs::path from = file.string() + part;
    if (IsMissing(from)) continue;
    std::error_code error;
    fs::rename(from, aside.string() + part, error);
    if (error) return MovedStore{std::nullopt, error.message()};
  }
  // The index of the log is rebuilt from the log; the old one would only mislead.
  std::error_code ignored;
  fs::remove(file.string() + "-shm", ignored);
  return MovedStore{aside, {}};
}

KeyValueTree::KeyValueTree() : connections_(std::make_shared<StoreConnections>()) {}

std::string KeyValueTree::NormalizeKeyPath(std::string_view path) {
  if (path.empty() || path == "\\") return {};
  std::string normalized(path);
  if (normalized.back() == '\\') normalized.pop_back();
  if (normalized.front() != '\\') normalized.insert(0, 1, '\\');
  return normalized;
}

std::string KeyValueTree::ParentPath(std::string_view valuePath) {
  std::vector<std::string> pieces = SplitPath(valuePath);
  if (pieces.size() < 2) return {};
  pieces.pop_back();
  return "\\" + Join(pieces, "\\");
}

std::string KeyValueTree::LeafName(std::string_view valuePath) {
  std::vector<std::string> pieces = SplitPath(valuePath);
  if (pieces.size() < 2) return std::string(valuePath);
  return std::move(pieces.back());
}

// Reads see a missing store as an empty one; state tells that apart from one that cannot be read.
template <class Result, class Read>
std::optional<Result> KeyValueTree::ReadStore(Read read, ValueState& state) const noexcept {
  const fs::path file = StoreFile(scope);
  try {
    std::optional<Result> result = ReadStoreFile<Result>(*connections_, scope, file, read);
    state = result ? ValueState::kPresent : ValueState::kMissing;
    return result;
  } catch (const std::exception& error) {
    ReportFault(file, "read", error.what());
    state = ValueState::kUnreadable;
    return std::nullopt;
  }
}

// Runs change inside one write transaction of the scope's store. A failure raises StoreError
// or, when the tree has one, goes to its onWriteError (then false).
template <class Change>
bool KeyValueTree::ChangeStore(Change change) const {
  const fs::path file = StoreFile(scope);
  try {
    if (access == StoreAccess::ReadOnly) throw StoreError(kReadOnlyText);
    const auto lock = connections_->Lock();
    const StoreConnection* db = connections_->Get(scope, file, true);
    if (db == nullptr) throw StoreError(kCannotOpenText);
    try {
      const StoreConnections::Writing writing(*connections_, scope);
      WriteTransaction transaction(*db);
      db->Exec(kSchema);
      change(*db);
      transaction.Commit();
      // Into the store file at once, as closing after every write used to do, so that the file
      // alone holds everything: a copy or a replacement of it never meets a log it did not make.
      if (scope == Scope::User) db->TryEmptyLog();
      connections_->Remember(scope);
    } catch (const DatabaseError&) {
      // Opened anew at the next use, which then finds the store as it has become.
      connections_->Close(scope);
      throw;
    }
    return true;
  } catch (const StoreError& failure) {
    ReportFault(file, "write", failure.what());
    if (!onWriteError) throw;
    onWriteError(failure.what());
    return false;
  }
}

void KeyValueTree::ListNames(std::string_view path, std::vector<std::string>& list, NameLister lister) const {
  const std::vector<std::string> pieces = KeyPieces(*this, NormalizeKeyPath(path));
  ValueState ignored{};
  std::optional<std::vector<std::string>> names = ReadStore<std::vector<std::string>>(
      [&](const StoreConnection& db) -> std::optional<std::vector<std::string>> {
        const std::optional<std::int64_t> keyId = FindKey(db, pieces);
        if (!keyId) return std::nullopt;
        return lister(db, *keyId);
      },
      ignored);
  if (names) list = std::move(*names);
}

MovedStore KeyValueTree::MoveAside() {
  const auto lock = connections_->Lock();
  connections_->Close(scope);
  MovedStore moved = MoveStoreAside(scope);
  ReportFault(StoreFile(scope), "move aside",
              moved.keptAs ? "damaged, kept as " + moved.keptAs->string() : moved.failure);
  return moved;
}

bool KeyValueTree::KeyExists(std::string_view path) const {
  const std::vector<std::string> pieces = KeyPieces(*this, NormalizeKeyPath(path));
  ValueState ignored{};
  return ReadStore<bool>([&](const StoreConnection& db) { return FindKey(db, pieces).has_value(); }, ignored)
      .value_or(false);
}

bool KeyValueTree::ValueExists(std::string_view valuePath) const {
  return LookUpValue(valuePath).state == ValueState::kPresent;
}

StoredValue KeyValueTree::LookUpValue(std::string_view valuePath) const {
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  const std::string name = LeafName(valuePath);
  StoredValue stored;
  std::optional<RegValue> value = ReadStore<RegValue>(
      [&](const StoreConnection& db) -> std::optional<RegValue> {
        const std::optional<std::int64_t> keyId = FindKey(db, pieces);
        if (!keyId) return std::nullopt;
        return FindValue(db, *keyId, name);
      },
      stored.state);
  if (value) stored.value = std::move(*value);
  return stored;
}

void KeyValueTree::WriteValue(std::string_view valuePath, const RegValue& value) {
  if (baseKey.empty()) return;
  if (value.type != RegType::None)
    StoreValue(valuePath, value);
  else if (raiseExceptions)
    throw StoreError(kUnknownTypeText);
}

void KeyValueTree::WriteValue(std::string_view valuePath, std::string_view text) {
  WriteValue(valuePath, RegValue::Sz(std::string(text)));
}

void KeyValueTree::WriteValue(std::string_view valuePath, double number) {
  std::vector<std::uint8_t> bytes(sizeof number);
  std::memcpy(bytes.data(), &number, sizeof number);
  WriteValue(valuePath, RegValue::Binary(std::move(bytes)));
}

void KeyValueTree::WriteValues(const std::vector<std::pair<std::string, RegValue>>& values) {
  ReplaceKey({}, values);
}

void KeyValueTree::ReplaceKey(std::string_view name, const std::vector<std::pair<std::string, RegValue>>& values) {
  if (baseKey.empty()) return;
  // Checked before the transaction, so that a refused path leaves the others unwritten too.
  for (const auto& [valuePath, value] : values) CheckDepth(valuePath);
  Update([&](TreeUpdate& update) {
    update.DeleteKey(name);
    for (const auto& [valuePath, value] : values) update.Write(valuePath, value);
  });
}

bool KeyValueTree::Update(const std::function<void(TreeUpdate&)>& update) {
  if (baseKey.empty()) return false;
  return ChangeStore([&](const StoreConnection& db) {
    TreeUpdate transaction(*this, db);
    update(transaction);
  });
}

std::optional<std::int64_t> TreeUpdate::FindParent(std::string_view valuePath, bool create) const {
  const std::string parent = KeyValueTree::ParentPath(valuePath);
  if (const auto known = parents_.find(parent); known != parents_.end()) return known->second;
  const std::vector<std::string> pieces = KeyPieces(tree_, parent);
  const std::optional<std::int64_t> keyId = create ? CreateKey(db_, pieces) : FindKey(db_, pieces);
  if (keyId) parents_.emplace(parent, *keyId);
  return keyId;
}

std::optional<RegValue> TreeUpdate::Read(std::string_view valuePath) const {
  const std::optional<std::int64_t> keyId = FindParent(valuePath, false);
  if (!keyId) return std::nullopt;
  return FindValue(db_, *keyId, KeyValueTree::LeafName(valuePath));
}

void TreeUpdate::DeleteKey(std::string_view name) {
  // Without a name nothing is deleted: never the base key itself.
  if (SplitPath(name).empty()) return;
  if (const std::optional<std::int64_t> keyId = FindKey(db_, KeyPieces(tree_, tree_.NormalizeKeyPath(name)))) {
    RemoveKeyTree(db_, *keyId);
    parents_.clear();
  }
}

void TreeUpdate::Write(std::string_view valuePath, const RegValue& value) {
  tree_.CheckDepth(valuePath);
  PutValue(db_, *FindParent(valuePath, true), KeyValueTree::LeafName(valuePath), value);
}

void KeyValueTree::CheckDepth(std::string_view valuePath) const {
  if (KeyPieces(*this, ParentPath(valuePath)).size() > kMaxKeyDepth) throw StoreError(kTooDeepText);
}

void KeyValueTree::StoreValue(std::string_view valuePath, const RegValue& value) {
  CheckDepth(valuePath);
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  ChangeStore([&](const StoreConnection& db) { PutValue(db, CreateKey(db, pieces), LeafName(valuePath), value); });
}

RegValue KeyValueTree::ReadValue(std::string_view valuePath, const RegValue& fallback) const {
  StoredValue stored = LookUpValue(valuePath);
  if (stored.state != ValueState::kPresent) return fallback;
  if (stored.value.type == RegType::None) {
    if (raiseExceptions) throw StoreError(kUnknownTypeText);
    return fallback;
  }
  return std::move(stored.value);
}

int KeyValueTree::ReadInt(std::string_view valuePath, int fallback) const {
  return AsInt(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

bool KeyValueTree::ReadBool(std::string_view valuePath, bool fallback) const {
  return AsBool(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

std::string KeyValueTree::ReadString(std::string_view valuePath, std::string_view fallback) const {
  return AsString(ReadValue(valuePath, RegValue{})).value_or(std::string(fallback));
}

double KeyValueTree::ReadDouble(std::string_view valuePath, double fallback) const {
  return AsDouble(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

void KeyValueTree::GetKeyNames(std::string_view path, std::vector<std::string>& list) const {
  ListNames(path, list, SubkeyNames);
}

void KeyValueTree::GetValueNames(std::string_view path, std::vector<std::string>& list) const {
  ListNames(path, list, ValueNames);
}

bool KeyValueTree::DeleteKey(std::string_view name) {
  // Without a base key or a name this would take a whole scope, or the base key itself, with it.
  if (baseKey.empty() || SplitPath(name).empty() || !KeyExists(name)) return false;
  const std::vector<std::string> pieces = KeyPieces(*this, NormalizeKeyPath(name));
  bool deleted = false;
  ChangeStore([&](const StoreConnection& db) {
    if (const std::optional<std::int64_t> keyId = FindKey(db, pieces)) {
      RemoveKeyTree(db, *keyId);
      deleted = true;
    }
  });
  return deleted;
}

bool KeyValueTree::DeleteValue(std::string_view valuePath) {
  // Checked first so that deleting from a store that does not exist does not create it.
  if (!ValueExists(valuePath)) return false;
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  bool deleted = false;
  ChangeStore([&](const StoreConnection& db) {
    if (const std::optional<std::int64_t> keyId = FindKey(db, pieces))
      deleted = RemoveValue(db, *keyId, LeafName(valuePath));
  });
  return deleted;
}

}  // namespace meldora
