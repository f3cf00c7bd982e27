#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace meldora {

// Where the program keeps its secrets (the game-server password, the proxy
// password): never in the settings store, never in a log. A secret has a
// name of letters, digits, '-', '_' and '.'.
class SecretStore {
 public:
  enum class Status { kFound, kNotFound, kUnavailable };
  struct ReadResult {
    Status status = Status::kNotFound;
    std::string value;  // the secret when found
  };

  virtual ~SecretStore() = default;
  virtual ReadResult Read(const std::string& name) = 0;
  // False when the secret could not be kept.
  virtual bool Write(const std::string& name, const std::string& value) = 0;
  // True when the secret is gone (or never was there).
  virtual bool Remove(const std::string& name) = 0;
};

// For tests: forgets everything with the object.
class MemorySecretStore : public SecretStore {
 public:
  ReadResult Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;

 private:
  std::map<std::string, std::string> secrets_;
};

// One file per secret in a folder only the user may enter (0700), each file
// readable by the user alone (0600); for machines without a keyring service.
class FileSecretStore : public SecretStore {
 public:
  explicit FileSecretStore(std::filesystem::path folder);
  ReadResult Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The secrets folder of the user's config folder.
std::filesystem::path SecretsFolder();

// What FallbackSecretStore tells, once a run each, when the keyring cannot be reached.
inline constexpr const char* kSecretInFileNotice =
    "The keyring cannot be reached: Meldora keeps the password in a file that only you can read.";
inline constexpr const char* kSecretInKeyringNotice =
    "The keyring cannot be reached, and the password Meldora needs is kept there. Start or unlock the keyring, "
    "then try again.";

// A preferred store (the keyring) with a second one (the file) where the first
// cannot be reached. A secret found only in the second while the first works is
// moved over, so a secret made on a day without keyring is not lost later.
// Beside its secrets, the second store keeps a note of each secret the first
// one holds: while the first cannot be reached, such a secret is neither made
// anew nor written to the second (a second password would not open an account
// made with the first), and the caller is told why.
class FallbackSecretStore : public SecretStore {
 public:
  // Told the texts above, each once in the life of the store.
  using Notice = std::function<void(const std::string& text)>;

  FallbackSecretStore(std::unique_ptr<SecretStore> preferred, std::unique_ptr<SecretStore> fallback,
                      Notice notice = {});
  ReadResult Read(const std::string& name) override;
  bool Write(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;

 private:
  bool HeldByPreferred(const std::string& name);
  void NoteHeldByPreferred(const std::string& name);
  void Tell(const std::string& text);

  std::unique_ptr<SecretStore> preferred_;
  std::unique_ptr<SecretStore> fallback_;
  Notice notice_;
  std::set<std::string> told_;
};

inline constexpr const char* kGameServerPasswordSecret = "game-server-password";

// The account password of this install: a random secret made on first use and
// kept in `store`. Nothing when it cannot be kept (a password that is not kept
// would lock the player out of the account at the next start), nor when the
// store has one it cannot read now (a new one would not open the account).
std::optional<std::string> GameServerPassword(SecretStore& store);

}  // namespace meldora
