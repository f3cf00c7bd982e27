#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meldora {

enum class TAccess { kAllAccess, kExecute, kRead, kWrite };
enum class TBinaryType { btNone, btEncryptString, btExpandString, btBinary32BitMax, btBinary32BitMin };
enum class TLangType { ltFrench, ltEnglish };
enum class TRootKey {
  hkClassesRoot, hkCurrentConfig, hkCurrentUser, hkDynData, hkLocalMachine, hkPerformanceData, hkUsers,
};

// The store's error texts, by number.
enum class TRegistryError { kTooManyEntries, kUnknownDataType, kCannotOpenFile };

class ERegistryEnhanced : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// The database file that holds a root key's tree.
std::filesystem::path StoreFile(TRootKey root);

// A registry-like tree of keys and typed values kept in a database, one per scope.
// Every operation opens the store, does its work in one transaction and closes it again.
class TRegistryEnhanced {
 public:
  // kRead and kExecute open the store read-only, so writes fail; a database cannot be
  // opened write-only, so kWrite reads as well.
  TAccess Access = TAccess::kAllAccess;
  TBinaryType BinaryType = TBinaryType::btNone;
  std::string Key;  // base key path, relative to the root key
  TLangType LangType = TLangType::ltEnglish;
  bool RaiseExceptions = false;
  TRootKey RootKey = TRootKey::hkCurrentUser;

  static std::string NormalizeKeyPath(std::string_view path);
  static std::string ParentPath(std::string_view valuePath);
  static std::string LeafName(std::string_view valuePath);

  std::string_view ErrorText(TRegistryError error) const;

  bool KeyExists(std::string_view path) const;
  bool ValueExists(std::string_view valuePath) const;

  // Writes throw ERegistryEnhanced when the store cannot be changed.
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

  // Gives the stored value, or fallback when the value or its key is missing or unreadable.
  RegValue ReadValue(std::string_view valuePath, const RegValue& fallback) const;
  int ReadInt(std::string_view valuePath, int fallback) const;
  bool ReadBool(std::string_view valuePath, bool fallback) const;
  std::string ReadString(std::string_view valuePath, std::string_view fallback) const;
  double ReadDouble(std::string_view valuePath, double fallback) const;

  // Both leave list untouched when the key cannot be opened.
  void GetKeyNames(std::string_view path, std::vector<std::string>& list) const;
  void GetValueNames(std::string_view path, std::vector<std::string>& list) const;

  // Deletes the subkey name of the base key with everything below it; false when there was none.
  bool DeleteKey(std::string_view name);
  // DeleteKey (name) and WriteValues (values) in one transaction, so a list rewritten
  // whole is never found half written.
  void ReplaceKey(std::string_view name, const std::vector<std::pair<std::string, RegValue>>& values);
  bool DeleteValue(std::string_view valuePath);

 private:
  std::optional<RegValue> LoadValue(std::string_view valuePath) const;
  void StoreValue(std::string_view valuePath, const RegValue& value);
  [[noreturn]] void ThrowError(TRegistryError error) const;
};

}  // namespace meldora
