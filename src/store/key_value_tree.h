#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meldora {

// The two stores: the player's own, and the defaults left for every user of the machine.
enum class Scope { User, MachineWide };
// Whether a store may be written.
enum class StoreAccess { ReadWrite, ReadOnly };

// A write the store cannot take, a key nested too deep, or a value of a type it cannot show.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Something that went wrong with a store file, for a log: never a value, only where and why.
struct StoreFault {
  std::string file;
  std::string action;  // what the store was doing: "read", "write", "examine", "move aside"
  std::string reason;  // SQLite's words, or the system's
};
using StoreFaultObserver = std::function<void(const StoreFault&)>;
// Installs observer, or none when empty, for every store of the program.
void SetStoreFaultObserver(StoreFaultObserver observer);

// Stored types, numbered as the registry numbers them; None is any type the store cannot represent.
enum class RegType : int { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };

struct RegValue {
  RegType type = RegType::None;
  std::int32_t integer = 0;         // Dword
  std::string text;                 // Sz, ExpandSz
  std::vector<std::uint8_t> bytes;  // Binary

  static RegValue Dword(std::int32_t value);
  static RegValue Sz(std::string value);
  static RegValue ExpandSz(std::string value);
  static RegValue Binary(std::vector<std::uint8_t> value);

  bool operator==(const RegValue&) const = default;
};

// How a caller turns a value read back into what it expects; nullopt when it cannot.
std::optional<std::int32_t> AsInt(const RegValue& value);  // a Dword, or text holding a decimal number
std::optional<bool> AsBool(const RegValue& value);          // as AsInt; anything but zero is true
std::optional<std::string> AsString(const RegValue& value);  // text, or a Dword in decimal
std::optional<double> AsDouble(const RegValue& value);       // 8 bytes of binary

// What a look for one value found. A store that cannot be read (locked by another program for
// longer than a write takes, damaged, in a folder that cannot be entered) is not an empty one.
enum class ValueState { kPresent, kMissing, kUnreadable };
struct StoredValue {
  ValueState state = ValueState::kMissing;
  RegValue value;  // when present
};

// The database file that holds a scope's tree.
std::filesystem::path StoreFile(Scope scope);

// The state of a scope's store file as a whole.
enum class StoreCondition { kMissing, kSound, kUnreadable, kDamaged };
StoreCondition ExamineStore(Scope scope);
// Renames a scope's store, with its journal, to "<name>.damaged-<date and time>" beside it, so
// that the next write starts a fresh one. Gives the new name, or the reason it could not be moved.
struct MovedStore {
  std::optional<std::filesystem::path> keptAs;
  std::string failure;
};
MovedStore MoveStoreAside(Scope scope);

class StoreConnection;   // an open store; known to the store's own code only
class StoreConnections;  // the open stores a tree and its copies share
class KeyValueTree;

// The reads and writes of one KeyValueTree::Update.
class TreeUpdate {
 public:
  // The value as it is inside the transaction, or nullopt when there is none.
  std::optional<RegValue> Read(std::string_view valuePath) const;
  void Write(std::string_view valuePath, const RegValue& value);
  // Deletes the subkey name of the base key with everything below it.
  void DeleteKey(std::string_view name);

 private:
  friend class KeyValueTree;
  TreeUpdate(const KeyValueTree& tree, const StoreConnection& db)
      : tree_(tree), db_(db) {}
  // The key that holds a value, found (or made) once for all the values below it.
  std::optional<std::int64_t> FindParent(std::string_view valuePath, bool create) const;

  const KeyValueTree& tree_;
  const StoreConnection& db_;
  mutable std::map<std::string, std::int64_t> parents_;
};

// A tree of keys and typed values kept in a database, one per scope. Every write is one
// transaction. The database of each scope is opened once, at its first use, and kept open by
// the tree and its copies; it is opened anew only after a failure, or when the file was
// replaced or moved under it.
class KeyValueTree {
 public:
  KeyValueTree();

  StoreAccess access = StoreAccess::ReadWrite;
  std::string baseKey;  // base key path, relative to the scope
  // Reading or writing a value of a type the store cannot represent raises StoreError
  // instead of reading as missing or being dropped.
  bool raiseExceptions = false;
  Scope scope = Scope::User;
  // When set, a write the store cannot take is handed here in words, and the write is dropped,
  // instead of raising StoreError.
  std::function<void(const std::string& reason)> onWriteError;

  static std::string NormalizeKeyPath(std::string_view path);
  static std::string ParentPath(std::string_view valuePath);
  static std::string LeafName(std::string_view valuePath);

  bool KeyExists(std::string_view path) const;
  bool ValueExists(std::string_view valuePath) const;

  // Writes throw StoreError when the store cannot be changed (see onWriteError).
  void WriteValue(std::string_view valuePath, const RegValue& value);
  void WriteValue(std::string_view valuePath, std::string_view text);
  void WriteValue(std::string_view valuePath, double number);
  template <std::integral T>
    requires(sizeof(T) <= sizeof(std::int32_t))
  void WriteValue(std::string_view valuePath, T number) {
    WriteValue(valuePath, RegValue::Dword(static_cast<std::int32_t>(number)));
  }
  // Wider integers have no registry counterpart.
  template <std::integral T>
    requires(sizeof(T) > sizeof(std::int32_t))
  void WriteValue(std::string_view valuePath, T number) = delete;

  // Writes several values in one transaction: all of them or, on failure, none.
  void WriteValues(const std::vector<std::pair<std::string, RegValue>>& values);
  // Runs update inside one write transaction, so that no other writer comes between its reads
  // and its writes; all its writes are kept or, on failure, none. True when they were kept.
  bool Update(const std::function<void(TreeUpdate&)>& update);

  // Gives the stored value, or fallback when the value or its key is missing or unreadable.
  RegValue ReadValue(std::string_view valuePath, const RegValue& fallback) const;
  // The stored value, telling a missing one from one that cannot be read.
  StoredValue LookUpValue(std::string_view valuePath) const;
  int ReadInt(std::string_view valuePath, int fallback) const;
  bool ReadBool(std::string_view valuePath, bool fallback) const;
  std::string ReadString(std::string_view valuePath, std::string_view fallback) const;
  double ReadDouble(std::string_view valuePath, double fallback) const;

  // Both leave list untouched when the key cannot be opened.
  void GetKeyNames(std::string_view path, std::vector<std::string>& list) const;
  void GetValueNames(std::string_view path, std::vector<std::string>& list) const;

  // MoveStoreAside for the tree's scope, after closing the tree's connection to it.
  MovedStore MoveAside();

  // Deletes the subkey name of the base key with everything below it; false when there was none.
  bool DeleteKey(std::string_view name);
  // DeleteKey (name) and WriteValues (values) in one transaction, so a list rewritten
  // whole is never found half written.
  void ReplaceKey(std::string_view name, const std::vector<std::pair<std::string, RegValue>>& values);
  bool DeleteValue(std::string_view valuePath);

 private:
  friend class TreeUpdate;
  void StoreValue(std::string_view valuePath, const RegValue& value);
  void CheckDepth(std::string_view valuePath) const;
  template <class Result, class Read>
  std::optional<Result> ReadStore(Read read, ValueState& state) const noexcept;
  template <class Change>
  bool ChangeStore(Change change) const;
  using NameLister = std::vector<std::string> (*)(const StoreConnection&, std::int64_t);
  void ListNames(std::string_view path, std::vector<std::string>& list, NameLister lister) const;

  std::shared_ptr<StoreConnections> connections_;
};

}  // namespace meldora
