/*
 * Keeps named secrets in a map, in one private file each, or in a preferred store backed by a
 * second one. FallbackSecretStore moves secrets found only in the second store into the first when
 * it answers. It also keeps a note in the second store for each secret the first holds. While the
 * first is unreachable, that note makes reads and writes fail with a one-time notice instead of
 * making a second secret. GameServerPassword makes a password only when none is reported.
 */
#include "store/secret_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "core/util/atomic_file.h"
#include "store/paths.h"

namespace meldora {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kSecretFileMode = 0600;
constexpr size_t kPasswordLength = 32;

// Names become file names, so they may not reach outside the folder.
bool IsSecretName(const std::string& name) {
  // A leading dot is refused, which rules out "." and "..", and '/' is not allowed, so no name
  // leaves the folder. Note names such as x.in-keyring pass.
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

// Makes 32 picks from 62 letters and digits, each drawn through std::random_device.
std::string RandomPassword() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;  // the kernel's generator
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string password;
  for (size_t i = 0; i < kPasswordLength; ++i) password += kAlphabet[pick(entropy)];
  return password;
}

}  // namespace

SecretStore::ReadResult MemorySecretStore::Read(const std::string& name) {
  const auto found = secrets_.find(name);
  if (found == secrets_.end()) return {Status::kNotFound, {}};
  return {Status::kFound, found->second};
}

bool MemorySecretStore::Write(const std::string& name, const std::string& value) {
  secrets_[name] = value;
  return true;
}

bool MemorySecretStore::Remove(const std::string& name) {
  secrets_.erase(name);
  return true;
}

FileSecretStore::FileSecretStore(fs::path folder) : folder_(std::move(folder)) {}

SecretStore::ReadResult FileSecretStore::Read(const std::string& name) {
  if (!IsSecretName(name)) return {Status::kNotFound, {}};
  const fs::path file = folder_ / name;
  std::error_code error;
  // An error while checking counts as unavailable, while a plain absence counts as not found.
  if (!fs::exists(file, error)) return {error ? Status::kUnavailable : Status::kNotFound, {}};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {Status::kUnavailable, {}};
  std::ostringstream value;
  value << in.rdbuf();
  // A copy or an unpacked backup may have left it open to others.
  chmod(file.c_str(), kSecretFileMode);
  return {Status::kFound, value.str()};
}

bool FileSecretStore::Write(const std::string& name, const std::string& value) {
  if (!IsSecretName(name)) return false;
  std::error_code error;
  fs::create_directories(folder_, error);
  // The folder is set to 0700 on every write, also when it already existed.
  if (error || chmod(folder_.c_str(), 0700) != 0) return false;
  // An empty result from ReplaceFile means success.
  return !ReplaceFile(folder_ / name, value, kSecretFileMode).has_value();
}

bool FileSecretStore::Remove(const std::string& name) {
  // A name that cannot be a file counts as removed. A missing file gives no error and also returns
  // true.
  if (!IsSecretName(name)) return true;
  std::error_code error;
  fs::remove(folder_ / name, error);
  return !error;
}

fs::path SecretsFolder() { return UserConfigDir() / "secrets"; }

namespace {

// The note that the preferred store holds the secret `name`; no secret itself.
std::string HeldNoteName(const std::string& name) { return name + ".in-keyring"; }
constexpr const char* kHeldNoteText = "The keyring holds this secret.";

}  // namespace

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> preferred, std::unique_ptr<SecretStore> fallback,
                                         Notice notice)
    : preferred_(std::move(preferred)), fallback_(std::move(fallback)), notice_(std::move(notice)) {}

SecretStore::ReadResult FallbackSecretStore::Read(const std::string& name) {
  const ReadResult preferred = preferred_->Read(name);
  if (preferred.status == Status::kFound) {
    NoteHeldByPreferred(name);
    return preferred;
  }
  const ReadResult fallback = fallback_->Read(name);
  if (fallback.status == Status::kFound) {
    // Only a preferred store that answered "not found" takes the secret over. When it is
    // unreachable, the copy in the second store is returned and kept.
    if (preferred.status == Status::kNotFound && preferred_->Write(name, fallback.value)) {
      fallback_->Remove(name);
      NoteHeldByPreferred(name);
    }
    return fallback;
  }
  // The note says the secret lives in the unreachable store, so unavailable is returned instead of
  // not found, which would make GameServerPassword create a new one.
  if (preferred.status == Status::kUnavailable && HeldByPreferred(name)) {
    Tell(kSecretInKeyringNotice);
    return {Status::kUnavailable, {}};
  }
  // Not found is returned when either store answered.
  const bool neither = preferred.status == Status::kUnavailable && fallback.status == Status::kUnavailable;
  return {neither ? Status::kUnavailable : Status::kNotFound, {}};
}

bool FallbackSecretStore::Write(const std::string& name, const std::string& value) {
  if (preferred_->Write(name, value)) {
    fallback_->Remove(name);  // no stale copy outside the keyring
    NoteHeldByPreferred(name);
    return true;
  }
  // The keyring's copy would win over a new one in the file once it runs again.
  if (HeldByPreferred(name) && fallback_->Read(name).status != Status::kFound) {
    Tell(kSecretInKeyringNotice);
    return false;
  }
  if (!fallback_->Write(name, value)) return false;
  Tell(kSecretInFileNotice);
  return true;
}

bool FallbackSecretStore::Remove(const std::string& name) {
  const bool preferredGone = preferred_->Remove(name);
  // The note is removed only once the preferred copy is gone, so it keeps blocking while the
  // keyring is down.
  if (preferredGone) fallback_->Remove(HeldNoteName(name));
  return fallback_->Remove(name) && preferredGone;
}

bool FallbackSecretStore::HeldByPreferred(const std::string& name) {
  return fallback_->Read(HeldNoteName(name)).status == Status::kFound;
}

void FallbackSecretStore::NoteHeldByPreferred(const std::string& name) {
  // The note is written only when missing, so repeated reads do not rewrite it.
  if (!HeldByPreferred(name)) fallback_->Write(HeldNoteName(name), kHeldNoteText);
}

void FallbackSecretStore::Tell(const std::string& text) {
  // insert reports whether the text is new, so each text reaches notice_ at most once.
  if (notice_ && told_.insert(text).second) notice_(text);
}

std::optional<std::string> GameServerPassword(SecretStore& store) {
  const SecretStore::ReadResult kept = store.Read(kGameServerPasswordSecret);
  // An empty stored value counts as no password and is replaced.
  if (kept.status == SecretStore::Status::kFound && !kept.value.empty()) return kept.value;
  if (kept.status == SecretStore::Status::kUnavailable) return std::nullopt;
  std::string password = RandomPassword();
  if (!store.Write(kGameServerPasswordSecret, password)) return std::nullopt;
  return password;
}

}  // namespace meldora
