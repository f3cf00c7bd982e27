/*
 * Keeps registry-style settings in an SQLite file: the keys table forms a tree through parent ids,
 * and the vals table holds typed values under a key id. Each path is built from the root key's
 * name, then the base Key, then the relative path split on backslashes. FindKey walks that path
 * one piece at a time from the top level, and CreateKey inserts whichever pieces are missing.
 * Reads open the store read-only and turn any store error into nullopt, so a missing file reads as
 * empty. Writes open it read-write, create the schema and run inside one immediate transaction
 * that rolls back if anything throws.
 */
#include "settings/registry_enhanced.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "settings/brkapart.h"
#include "settings/paths.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

// StoreFile puts this name in the user folder for hkCurrentUser and in the machine folder for
// every other root, so those roots share one file and stay apart only by the root name that starts
// each stored path.
constexpr const char* kStoreFileName = "settings.sqlite";
// Long enough for another process to finish its write, so that concurrent writers wait rather than fail.
constexpr int kBusyTimeoutMs = 5000;
// The registry refuses to nest keys deeper than this.
constexpr std::size_t kMaxKeyDepth = 512;
// FindKey and CreateKey start every walk here, so a root key's row has this as its parent.
constexpr std::int64_t kTopLevel = 0;  // parent of the root keys

// KeyPieces indexes this array by the numeric value of TRootKey, so its order has to follow that
// enum.
constexpr std::array<std::string_view, 7> kRootKeyNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",     "HKEY_DYN_DATA",
    "HKEY_LOCAL_MACHINE", "HKEY_PERFORMANCE_DATA", "HKEY_USERS",
};

// By TLangType, then by TRegistryError.
constexpr std::array<std::array<std::string_view, 3>, 2> kErrorTexts = {{
    {"Trop d'entrées.", "Type de donnée inconnu.", "Impossible d'ouvrir le fichier."},
    {"Too many entries.", "Unknown data type.", "Can't open file."},
}};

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

// Owns one sqlite3 handle and can only be moved. Every failure it reports is thrown as
// ERegistryEnhanced carrying SQLite's message.
class Connection {
 public:
  // nullopt when the file cannot be opened with these flags.
  static std::optional<Connection> Open(const fs::path& file, int flags) {
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed before
    // giving up.
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db);
      return std::nullopt;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return Connection(db);
  }

  // The moved-from object keeps a null handle, so only one destructor closes the database.
  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&&) = delete;
  ~Connection() { sqlite3_close_v2(db_); }

  sqlite3* Handle() const { return db_; }

  void Exec(const char* sql) const {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }

  // For statements whose failure leaves the store usable.
  void TryExec(const char* sql) const noexcept { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  [[noreturn]] void Fail() const { throw ERegistryEnhanced(sqlite3_errmsg(db_)); }

  // The number of rows changed by the last INSERT, UPDATE or DELETE on this connection.
  // RemoveValue reads it to tell whether anything was deleted.
  int Changes() const { return sqlite3_changes(db_); }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// A prepared statement that keeps a reference to its Connection, so it must not outlive it. Every
// SQLite error goes through Fail and throws.
class Statement {
 public:
  Statement(const Connection& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) db.Fail();
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Clearing the bindings as well lets a loop reuse one statement with fresh values and no
  // leftovers from the last pass.
  Statement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
  }

  Statement& Bind(int index, std::int64_t number) { return Check(sqlite3_bind_int64(stmt_, index, number)); }

  Statement& Bind(int index, std::string_view text) {
    // A null pointer would bind NULL instead of an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before the statement runs.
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
    // Any other result throws, including SQLITE_BUSY once the busy timeout has run out.
    if (rc != SQLITE_DONE) db_.Fail();
    return false;
  }

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column reads as an empty string.
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

  std::vector<std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, and both become an
    // empty vector.
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt_, column));
  }

 private:
  Statement& Check(int rc) {
    if (rc != SQLITE_OK) db_.Fail();
    return *this;
  }

  const Connection& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Rolls back unless committed, so that a failed write leaves the store as it was.
class WriteTransaction {
 public:
  explicit WriteTransaction(const Connection& db) : db_(db) {
    // IMMEDIATE takes the write lock up front; a deferred transaction could fail
    // when upgrading its read lock instead of waiting for the other writer.
    db_.Exec("BEGIN IMMEDIATE");
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    // TryExec cannot throw, which matters because this destructor may run while an exception is
    // already unwinding.
    if (!committed_) db_.TryExec("ROLLBACK");
  }
  void Commit() {
    db_.Exec("COMMIT");
    // The flag is set only after COMMIT succeeds. If COMMIT throws, the destructor still rolls
    // back.
    committed_ = true;
  }

 private:
  const Connection& db_;
  bool committed_ = false;
};

// With pieces {HKEY_CURRENT_USER, Game, Sound}, it finds (0, HKEY_CURRENT_USER), then (that id,
// Game), then (that id, Sound). Names compare without regard to case, and empty pieces give
// kTopLevel.
std::optional<std::int64_t> FindKey(const Connection& db, const std::vector<std::string>& pieces) {
  Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  std::int64_t id = kTopLevel;
  for (const std::string& piece : pieces) {
    if (!find.Reset().Bind(1, id).Bind(2, piece).Step()) return std::nullopt;
    id = find.Int(0);
  }
  return id;
}

// The insert quietly skips a piece that already exists, and the select then reads its id either
// way. An existing key therefore keeps the spelling it was first created with.
std::int64_t CreateKey(const Connection& db, const std::vector<std::string>& pieces) {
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

// column 0 holds the type. A Dword is stored as a 64-bit integer and cut back to 32 bits here.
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

std::optional<RegValue> FindValue(const Connection& db, std::int64_t keyId, std::string_view name) {
  Statement find(db, "SELECT type, data FROM vals WHERE key_id = ?1 AND name = ?2");
  if (!find.Bind(1, keyId).Bind(2, name).Step()) return std::nullopt;
  return DecodeValue(static_cast<RegType>(find.Int(0)), find, 1);
}

// Dword binds as an integer and Binary as a blob. Every other type binds as text, None included.
void BindData(Statement& statement, int index, const RegValue& value) {
  if (value.type == RegType::Dword)
    statement.Bind(index, std::int64_t{value.integer});
  else if (value.type == RegType::Binary)
    statement.Bind(index, value.bytes);
  else
    statement.Bind(index, value.text);
}

void PutValue(const Connection& db, std::int64_t keyId, std::string_view name, const RegValue& value) {
  // This is an upsert: an existing value of that name gets the new type and data but keeps its
  // stored name spelling.
  Statement put(db,
                "INSERT INTO vals(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  put.Bind(1, keyId).Bind(2, name).Bind(3, std::int64_t{static_cast<int>(value.type)});
  BindData(put, 4, value);
  put.Step();
}

bool RemoveValue(const Connection& db, std::int64_t keyId, std::string_view name) {
  Statement remove(db, "DELETE FROM vals WHERE key_id = ?1 AND name = ?2");
  remove.Bind(1, keyId).Bind(2, name).Step();
  return db.Changes() > 0;
}

// The names come sorted under the column's NOCASE collation, so case does not affect their order.
std::vector<std::string> Names(const Connection& db, const char* sql, std::int64_t keyId) {
  Statement list(db, sql);
  list.Bind(1, keyId);
  std::vector<std::string> names;
  while (list.Step()) names.push_back(list.Text(0));
  return names;
}

std::vector<std::string> SubkeyNames(const Connection& db, std::int64_t keyId) {
  return Names(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name", keyId);
}

std::vector<std::string> ValueNames(const Connection& db, std::int64_t keyId) {
  return Names(db, "SELECT name FROM vals WHERE key_id = ?1 ORDER BY name", keyId);
}

void RemoveKeyTree(const Connection& db, std::int64_t keyId) {
  // All the ids of the key and everything below it are collected before anything is deleted, so
  // the deletes do not disturb the recursive query while it runs.
  Statement tree(db,
                 "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                 "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) SELECT id FROM tree");
  tree.Bind(1, keyId);
  std::vector<std::int64_t> ids;
  while (tree.Step()) ids.push_back(tree.Int(0));
  Statement removeValues(db, "DELETE FROM vals WHERE key_id = ?1");
  Statement removeKey(db, "DELETE FROM keys WHERE id = ?1");
  // No foreign keys link the tables, so the values of each key are removed explicitly along with
  // the key itself.
  for (std::int64_t id : ids) {
    removeValues.Reset().Bind(1, id).Step();
    removeKey.Reset().Bind(1, id).Step();
  }
}

std::vector<std::string> SplitPath(std::string_view path) {
  TBrkApart splitter;
  splitter.BreakString = "\\";
  splitter.BaseString = std::string(path);
  splitter.Split();
  return std::move(splitter.StringList);
}

std::string JoinPath(std::vector<std::string> pieces) {
  TBrkApart joiner;
  joiner.BreakString = "\\";
  joiner.StringList = std::move(pieces);
  joiner.Join();
  return std::move(joiner.BaseString);
}

// Reads see a missing or unreadable store as an empty one: every error gives nullopt.
// The store is opened read-only so that a read never creates it, and works in a read-only folder.
template <class Result, class Read>
std::optional<Result> ReadFromStore(TRootKey root, Read read) noexcept {
  try {
    // Without SQLITE_OPEN_CREATE, a missing file fails to open and reads as empty.
    std::optional<Connection> db = Connection::Open(StoreFile(root), SQLITE_OPEN_READONLY);
    if (!db) return std::nullopt;
    return read(*db);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The stored path of a key: root key, base key, then the key below the base key.
std::vector<std::string> KeyPieces(const TRegistryEnhanced& registry, std::string_view relativeKeyPath) {
  // The root name comes first, so stores that share the machine file keep each root's tree apart.
  std::vector<std::string> pieces{std::string(kRootKeyNames[static_cast<std::size_t>(registry.RootKey)])};
  for (std::string_view part : {std::string_view(registry.Key), relativeKeyPath})
    for (std::string& piece : SplitPath(part)) pieces.push_back(std::move(piece));
  return pieces;
}

using NameLister = std::vector<std::string> (*)(const Connection&, std::int64_t);

void ListNames(const TRegistryEnhanced& registry, std::string_view path, std::vector<std::string>& list,
               NameLister lister) {
  const std::vector<std::string> pieces = KeyPieces(registry, TRegistryEnhanced::NormalizeKeyPath(path));
  std::optional<std::vector<std::string>> names = ReadFromStore<std::vector<std::string>>(
      registry.RootKey, [&](const Connection& db) -> std::optional<std::vector<std::string>> {
        const std::optional<std::int64_t> keyId = FindKey(db, pieces);
        if (!keyId) return std::nullopt;
        return lister(db, *keyId);
      });
  // When the key is missing or the store cannot be read, the caller's list is left as it was.
  if (names) list = std::move(*names);
}

bool GrantsWriting(TAccess access) { return access == TAccess::kAllAccess || access == TAccess::kWrite; }

std::optional<Connection> OpenForWriting(TRootKey root, TAccess access) {
  const fs::path file = StoreFile(root);
  // Without write access the store opens read-only; if the file is missing this yields nullopt,
  // and ChangeStore turns that into kCannotOpenFile.
  if (!GrantsWriting(access)) return Connection::Open(file, SQLITE_OPEN_READONLY);
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be opened
  // Any error here is ignored, and a folder that could not be made shows up as the open below
  // failing.
  fs::create_directories(file.parent_path(), ignored);
  std::optional<Connection> db = Connection::Open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // The user's store is written by every running copy of the game; with a write-ahead log
  // readers never wait for a writer. The machine-wide store keeps the rollback journal, which
  // (unlike the log) lets readers open it in a folder they cannot write.
  if (db && root == TRootKey::hkCurrentUser) db->TryExec("PRAGMA journal_mode=WAL");
  return db;
}

// Runs change inside one write transaction of the registry's store.
template <class Change>
void ChangeStore(const TRegistryEnhanced& registry, Change change) {
  std::optional<Connection> db = OpenForWriting(registry.RootKey, registry.Access);
  // This throws no matter what RaiseExceptions says.
  if (!db) throw ERegistryEnhanced(std::string(registry.ErrorText(TRegistryError::kCannotOpenFile)));
  WriteTransaction transaction(*db);
  // The schema is created inside the transaction, so the first write to a new file makes its
  // tables and rolls them back if that write fails.
  db->Exec(kSchema);
  change(*db);
  transaction.Commit();
}

// The whole text must be a decimal number: "42" gives 42, while " 42", "42x", "+42" or a value
// beyond 32 bits give nullopt.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  std::int32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

bool HoldsText(const RegValue& value) { return value.type == RegType::Sz || value.type == RegType::ExpandSz; }

}  // namespace

RegValue RegValue::Dword(std::int32_t value) { return RegValue{RegType::Dword, value, {}, {}}; }
RegValue RegValue::Sz(std::string value) { return RegValue{RegType::Sz, 0, std::move(value), {}}; }
RegValue RegValue::ExpandSz(std::string value) { return RegValue{RegType::ExpandSz, 0, std::move(value), {}}; }
RegValue RegValue::Binary(std::vector<std::uint8_t> value) {
  return RegValue{RegType::Binary, 0, {}, std::move(value)};
}

// A Dword is returned as it is, Sz and ExpandSz are parsed, and Binary or None give nullopt.
std::optional<std::int32_t> AsInt(const RegValue& value) {
  if (value.type == RegType::Dword) return value.integer;
  if (HoldsText(value)) return ParseDecimal(value.text);
  return std::nullopt;
}

std::optional<bool> AsBool(const RegValue& value) {
  const std::optional<std::int32_t> number = AsInt(value);
  if (!number) return std::nullopt;
  // Any nonzero number counts as true, "0" counts as false, and text such as "yes" gives nullopt.
  return *number != 0;
}

std::optional<std::string> AsString(const RegValue& value) {
  if (HoldsText(value)) return value.text;
  if (value.type == RegType::Dword) return std::to_string(value.integer);
  return std::nullopt;
}

// Only a Binary of exactly sizeof(double) bytes counts, read back in the machine's own byte layout
// as WriteValue(double) stored it.
std::optional<double> AsDouble(const RegValue& value) {
  double number = 0;
  if (value.type != RegType::Binary || value.bytes.size() != sizeof number) return std::nullopt;
  std::memcpy(&number, value.bytes.data(), sizeof number);
  return number;
}

fs::path StoreFile(TRootKey root) {
  return (root == TRootKey::hkCurrentUser ? UserConfigDir() : MachineConfigDir()) / kStoreFileName;
}

// "Options\\" becomes "\\Options", while "" and "\\" become empty so that they name the base key.
// Only one trailing backslash is removed.
std::string TRegistryEnhanced::NormalizeKeyPath(std::string_view path) {
  if (path.empty() || path == "\\") return {};
  std::string normalized(path);
  if (normalized.back() == '\\') normalized.pop_back();
  if (normalized.front() != '\\') normalized.insert(0, 1, '\\');
  return normalized;
}

// For a path split into A, B and C, this gives "\\A\\B". With fewer than two pieces it returns
// empty, which puts the value directly under the base key.
std::string TRegistryEnhanced::ParentPath(std::string_view valuePath) {
  std::vector<std::string> pieces = SplitPath(valuePath);
  if (pieces.size() < 2) return {};
  pieces.pop_back();
  return "\\" + JoinPath(std::move(pieces));
}

std::string TRegistryEnhanced::LeafName(std::string_view valuePath) {
  std::vector<std::string> pieces = SplitPath(valuePath);
  // A path with no separator is itself the value's name.
  if (pieces.size() < 2) return std::string(valuePath);
  return std::move(pieces.back());
}

std::string_view TRegistryEnhanced::ErrorText(TRegistryError error) const {
  // This indexes by LangType and then by error, so those values must stay inside the table's two
  // rows and three columns.
  return kErrorTexts[static_cast<std::size_t>(LangType)][static_cast<std::size_t>(error)];
}

bool TRegistryEnhanced::KeyExists(std::string_view path) const {
  const std::vector<std::string> pieces = KeyPieces(*this, NormalizeKeyPath(path));
  // A store that cannot be read also counts as the key being absent.
  return ReadFromStore<bool>(RootKey, [&](const Connection& db) { return FindKey(db, pieces).has_value(); })
      .value_or(false);
}

bool TRegistryEnhanced::ValueExists(std::string_view valuePath) const { return LoadValue(valuePath).has_value(); }

// Returns nullopt when the store, the key or the value is missing.
std::optional<RegValue> TRegistryEnhanced::LoadValue(std::string_view valuePath) const {
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  const std::string name = LeafName(valuePath);
  return ReadFromStore<RegValue>(RootKey, [&](const Connection& db) -> std::optional<RegValue> {
    const std::optional<std::int64_t> keyId = FindKey(db, pieces);
    if (!keyId) return std::nullopt;
    return FindValue(db, *keyId, name);
  });
}

void TRegistryEnhanced::WriteValue(std::string_view valuePath, const RegValue& value) {
  // With no base key, the write is skipped without any error.
  if (Key.empty()) return;
  if (value.type != RegType::None) {
    StoreValue(valuePath, value);
  } else if (BinaryType == TBinaryType::btExpandString) {
    StoreValue(valuePath, RegValue::ExpandSz(value.text));
  } else if (RaiseExceptions) {
    ThrowError(TRegistryError::kUnknownDataType);
  }
}

void TRegistryEnhanced::WriteValue(std::string_view valuePath, std::string_view text) {
  WriteValue(valuePath, RegValue::Sz(std::string(text)));
}

// The double is stored as its raw bytes in a Binary value, which is the only form AsDouble reads
// back.
void TRegistryEnhanced::WriteValue(std::string_view valuePath, double number) {
  std::vector<std::uint8_t> bytes(sizeof number);
  std::memcpy(bytes.data(), &number, sizeof number);
  WriteValue(valuePath, RegValue::Binary(std::move(bytes)));
}

void TRegistryEnhanced::WriteValues(const std::vector<std::pair<std::string, RegValue>>& values) {
  // An empty name deletes nothing, so this only writes every value in one transaction.
  ReplaceKey({}, values);
}

void TRegistryEnhanced::ReplaceKey(std::string_view name,
                                   const std::vector<std::pair<std::string, RegValue>>& values) {
  if (Key.empty()) return;
  // Every depth is checked before the store is opened, so an overly deep path throws before
  // anything is written. The depth counts the root and base pieces too.
  for (const auto& [valuePath, value] : values)
    if (KeyPieces(*this, ParentPath(valuePath)).size() > kMaxKeyDepth) ThrowError(TRegistryError::kTooManyEntries);
  // Without a name nothing is deleted: never the base key itself.
  const bool deleting = !SplitPath(name).empty();
  const std::vector<std::string> deleted =
      deleting ? KeyPieces(*this, NormalizeKeyPath(name)) : std::vector<std::string>{};
  // The deletion and all the writes share one transaction, so if any step fails the old subtree is
  // kept.
  ChangeStore(*this, [&](const Connection& db) {
    if (deleting)
      if (const std::optional<std::int64_t> keyId = FindKey(db, deleted)) RemoveKeyTree(db, *keyId);
    // Values are written after the deletion, so a value path inside the deleted key builds it
    // again.
    for (const auto& [valuePath, value] : values)
      PutValue(db, CreateKey(db, KeyPieces(*this, ParentPath(valuePath))), LeafName(valuePath), value);
  });
}

void TRegistryEnhanced::StoreValue(std::string_view valuePath, const RegValue& value) {
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  // This throws regardless of RaiseExceptions, before the store is opened.
  if (pieces.size() > kMaxKeyDepth) ThrowError(TRegistryError::kTooManyEntries);
  ChangeStore(*this, [&](const Connection& db) { PutValue(db, CreateKey(db, pieces), LeafName(valuePath), value); });
}

RegValue TRegistryEnhanced::ReadValue(std::string_view valuePath, const RegValue& fallback) const {
  std::optional<RegValue> stored = LoadValue(valuePath);
  if (!stored) return fallback;
  // A type that the store cannot decode throws only when RaiseExceptions is set; otherwise the
  // fallback is returned.
  if (stored->type == RegType::None) {
    if (RaiseExceptions) ThrowError(TRegistryError::kUnknownDataType);
    return fallback;
  }
  return std::move(*stored);
}

int TRegistryEnhanced::ReadInt(std::string_view valuePath, int fallback) const {
  // An empty RegValue of type None serves as the fallback, so a missing value makes AsInt give
  // nullopt and the caller's fallback wins. The other typed readers below work the same way.
  return AsInt(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

bool TRegistryEnhanced::ReadBool(std::string_view valuePath, bool fallback) const {
  return AsBool(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

std::string TRegistryEnhanced::ReadString(std::string_view valuePath, std::string_view fallback) const {
  return AsString(ReadValue(valuePath, RegValue{})).value_or(std::string(fallback));
}

double TRegistryEnhanced::ReadDouble(std::string_view valuePath, double fallback) const {
  return AsDouble(ReadValue(valuePath, RegValue{})).value_or(fallback);
}

void TRegistryEnhanced::GetKeyNames(std::string_view path, std::vector<std::string>& list) const {
  ListNames(*this, path, list, SubkeyNames);
}

void TRegistryEnhanced::GetValueNames(std::string_view path, std::vector<std::string>& list) const {
  ListNames(*this, path, list, ValueNames);
}

bool TRegistryEnhanced::DeleteKey(std::string_view name) {
  // Without a base key or a name this would take a whole root, or the base key itself, with it.
  if (Key.empty() || SplitPath(name).empty() || !KeyExists(name)) return false;
  const std::vector<std::string> pieces = KeyPieces(*this, NormalizeKeyPath(name));
  bool deleted = false;
  ChangeStore(*this, [&](const Connection& db) {
    // The key is looked up again inside the transaction, since another process may have removed it
    // after KeyExists.
    if (const std::optional<std::int64_t> keyId = FindKey(db, pieces)) {
      RemoveKeyTree(db, *keyId);
      deleted = true;
    }
  });
  return deleted;
}

bool TRegistryEnhanced::DeleteValue(std::string_view valuePath) {
  // Checked first so that deleting from a store that does not exist does not create it.
  if (!ValueExists(valuePath)) return false;
  const std::vector<std::string> pieces = KeyPieces(*this, ParentPath(valuePath));
  bool deleted = false;
  ChangeStore(*this, [&](const Connection& db) {
    if (const std::optional<std::int64_t> keyId = FindKey(db, pieces))
      deleted = RemoveValue(db, *keyId, LeafName(valuePath));
  });
  return deleted;
}

void TRegistryEnhanced::ThrowError(TRegistryError error) const {
  // This always throws. Callers that respect RaiseExceptions check it before calling.
  throw ERegistryEnhanced(std::string(ErrorText(error)));
}

}  // namespace meldora
