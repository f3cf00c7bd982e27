/*
 * Exercises the secret stores: FileSecretStore keeps each secret as a file in a folder
 * (permissions, name checks, an unusable folder); GameServerPassword makes a random password once
 * and afterwards returns the stored one; FallbackSecretStore pairs a keyring with the file store.
 * UnreachableStore models an absent keyring, while OutageKeyring models one whose contents, held
 * in a shared MemorySecretStore, last across simulated runs but which a given run may not reach.
 * ProgramRun bundles one such run with the notices the store reports, so tests can follow a
 * password across runs with and without a keyring and check that each notice is given once.
 */
#include "store/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "store/settings_store.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramFolders;
using Status = SecretStore::Status;

// Only the permission bits are kept; if stat fails, info stays zeroed and the result is 0, which
// fails the mode checks.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// A keyring that is not there.
class UnreachableStore : public SecretStore {
 public:
  ReadResult Read(const std::string&) override { return {Status::kUnavailable, {}}; }
  bool Write(const std::string&, const std::string&) override { return false; }
  bool Remove(const std::string&) override { return false; }
};

// A keyring that keeps its secrets across runs and that a run may not reach.
class OutageKeyring : public SecretStore {
 public:
  // Holds a reference, so the MemorySecretStore must outlive this object; every run built on the
  // same store sees the others' writes.
  explicit OutageKeyring(MemorySecretStore& kept, bool reachable) : kept_(kept), reachable_(reachable) {}
  ReadResult Read(const std::string& name) override {
    // When unreachable, reads report kUnavailable rather than kNotFound, which lets the fallback
    // tell an outage from an empty keyring; writes and removes then fail without touching kept_.
    return reachable_ ? kept_.Read(name) : ReadResult{Status::kUnavailable, {}};
  }
  bool Write(const std::string& name, const std::string& value) override {
    return reachable_ && kept_.Write(name, value);
  }
  bool Remove(const std::string& name) override { return reachable_ && kept_.Remove(name); }

 private:
  MemorySecretStore& kept_;
  bool reachable_;
};

// One run of the program: the keyring (reachable or not) and the secrets folder, and what it was told.
struct ProgramRun {
  // Declared before `store`, so it is constructed first and already exists when the callback
  // passed to the store pushes into it through the captured `this`.
  std::vector<std::string> told;
  FallbackSecretStore store;
  ProgramRun(MemorySecretStore& keyring, bool reachable)
      : store(std::make_unique<OutageKeyring>(keyring, reachable), std::make_unique<FileSecretStore>(SecretsFolder()),
              [this](const std::string& text) { told.push_back(text); }) {}
};

TEST(FileSecretStoreTest, ASecretIsReadableByTheUserAlone) {
  ProgramFolders folders("meldora-secrets");
  FileSecretStore store(SecretsFolder());
  // SecretsFolder() resolves to the secrets subfolder of the config folder that ProgramFolders set
  // up.
  EXPECT_EQ(store.folder(), folders.config() / "secrets");
  EXPECT_EQ(store.Read("game-server-password").status, Status::kNotFound);

  // The length 17 is given explicitly so the embedded NUL is kept; with the 0xFF byte and the
  // newline, this shows bytes go in and come out unchanged.
  const std::string secret("binary\0\xFF secret\n", 17);
  ASSERT_TRUE(store.Write("game-server-password", secret));
  EXPECT_EQ(ModeOf(store.folder()), 0700u);
  EXPECT_EQ(ModeOf(store.folder() / "game-server-password"), 0600u);
  const SecretStore::ReadResult read = store.Read("game-server-password");
  EXPECT_EQ(read.status, Status::kFound);
  EXPECT_EQ(read.value, secret);

  // An unpacked backup may have opened it to everyone: reading closes it again.
  fs::permissions(store.folder() / "game-server-password", fs::perms::all);
  EXPECT_EQ(store.Read("game-server-password").value, secret);
  EXPECT_EQ(ModeOf(store.folder() / "game-server-password"), 0600u);

  EXPECT_TRUE(store.Remove("game-server-password"));
  EXPECT_EQ(store.Read("game-server-password").status, Status::kNotFound);
}

TEST(FileSecretStoreTest, NamesCannotReachOutsideTheFolder) {
  ProgramFolders folders("meldora-secrets");
  FileSecretStore store(folders.config() / "secrets");
  // Each name is refused for writing and reads as not found: a parent step, a separator, a leading
  // dot, the empty name and a blank.
  for (const char* name : {"../escape", "a/b", ".hidden", "", "two words"}) {
    EXPECT_FALSE(store.Write(name, "x")) << name;
    EXPECT_EQ(store.Read(name).status, Status::kNotFound) << name;
  }
  // Confirms "../escape" left nothing one level up, in the config folder itself.
  EXPECT_FALSE(fs::exists(folders.config() / "escape"));
}

TEST(FileSecretStoreTest, AFolderThatCannotBeMadeKeepsNothing) {
  ProgramFolders folders("meldora-secrets");
  fs::create_directories(folders.config());
  // A regular file takes the folder's place, so creating the secrets folder fails.
  std::ofstream(folders.config() / "secrets") << "a file where the folder should be";
  FileSecretStore store(folders.config() / "secrets");
  EXPECT_FALSE(store.Write("game-server-password", "x"));
  // With nowhere to keep a password, GameServerPassword returns none rather than one it could not
  // store.
  EXPECT_FALSE(GameServerPassword(store).has_value());
}

TEST(GameServerPasswordTest, MadeOnceRandomlyAndKeptOutsideTheSettingsStore) {
  ProgramFolders folders("meldora-secrets");
  MemorySecretStore store;
  const std::optional<std::string> first = GameServerPassword(store);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(first->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  EXPECT_EQ(GameServerPassword(store), first);
  EXPECT_EQ(store.Read(kGameServerPasswordSecret).value, *first);

  MemorySecretStore otherInstall;
  EXPECT_NE(GameServerPassword(otherInstall), first);
  // The memory store touches no files, so the config folder is never created.
  EXPECT_FALSE(fs::exists(folders.config())) << "nothing went near the settings";
}

TEST(FallbackSecretStoreTest, WithoutKeyringTheFileKeepsTheSecret) {
  ProgramFolders folders("meldora-secrets");
  // The keyring side always reports kUnavailable, so reads and writes land in the file store.
  FallbackSecretStore store(std::make_unique<UnreachableStore>(), std::make_unique<FileSecretStore>(SecretsFolder()));
  EXPECT_EQ(store.Read("proxy-password").status, Status::kNotFound);
  ASSERT_TRUE(store.Write("proxy-password", "hunter2"));
  EXPECT_EQ(store.Read("proxy-password").value, "hunter2");
  EXPECT_TRUE(fs::exists(SecretsFolder() / "proxy-password"));

  // With both sides unreachable, no password can be made or kept.
  FallbackSecretStore nowhere(std::make_unique<UnreachableStore>(), std::make_unique<UnreachableStore>());
  EXPECT_EQ(nowhere.Read("proxy-password").status, Status::kUnavailable);
  EXPECT_FALSE(GameServerPassword(nowhere).has_value());
}

TEST(FallbackSecretStoreTest, ASecretKeptInTheFileMovesIntoTheKeyringOnceOneRuns) {
  ProgramFolders folders("meldora-secrets");
  // Written before the store is built, as a run without a keyring would have left it.
  FileSecretStore(SecretsFolder()).Write(kGameServerPasswordSecret, "made-without-keyring");
  auto keyring = std::make_unique<MemorySecretStore>();
  // The raw pointer is taken before the unique_ptr moves into the store, so the test can still
  // look inside the keyring the store owns.
  MemorySecretStore* keyringView = keyring.get();
  FallbackSecretStore store(std::move(keyring), std::make_unique<FileSecretStore>(SecretsFolder()));

  // Reading through the fallback finds the file copy, puts it in the reachable keyring and deletes
  // the file, as the next two checks show.
  EXPECT_EQ(GameServerPassword(store), "made-without-keyring");
  EXPECT_EQ(keyringView->Read(kGameServerPasswordSecret).value, "made-without-keyring");
  EXPECT_FALSE(fs::exists(SecretsFolder() / kGameServerPasswordSecret));

  // A new secret goes to the keyring and leaves no copy in the file.
  FileSecretStore(SecretsFolder()).Write("proxy-password", "old");
  ASSERT_TRUE(store.Write("proxy-password", "new"));
  EXPECT_EQ(keyringView->Read("proxy-password").value, "new");
  EXPECT_FALSE(fs::exists(SecretsFolder() / "proxy-password"));
}

TEST(FallbackSecretStoreTest, AKeyringThatHoldsThePasswordIsNeverReplacedWhileItCannotBeReached) {
  ProgramFolders folders("meldora-secrets");
  MemorySecretStore keyring;
  std::optional<std::string> first;
  {
    ProgramRun reachable(keyring, true);
    first = GameServerPassword(reachable.store);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(reachable.told.empty());
  }
  {
    ProgramRun outage(keyring, false);
    // Three attempts during the outage each return nullopt, while the keyring notice is reported a
    // single time.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(GameServerPassword(outage.store), std::nullopt);
    EXPECT_EQ(outage.told, std::vector<std::string>{kSecretInKeyringNotice}) << "said once";
    EXPECT_FALSE(fs::exists(SecretsFolder() / kGameServerPasswordSecret)) << "no second password";
    // Nor does another secret the keyring holds go to the file, where the keyring's copy would win later.
    ProgramRun reachable(keyring, true);
    ASSERT_TRUE(reachable.store.Write("proxy-password", "old"));
    // The write fails instead of going to the file, and the read stays kUnavailable.
    EXPECT_FALSE(outage.store.Write("proxy-password", "new"));
    EXPECT_EQ(outage.store.Read("proxy-password").status, Status::kUnavailable);
    EXPECT_EQ(outage.told.size(), 1u);
  }
  ProgramRun back(keyring, true);
  EXPECT_EQ(GameServerPassword(back.store), first);
}

TEST(FallbackSecretStoreTest, WithoutAKeyringThatEverHeldItThePasswordIsKeptInTheFileAndThatIsSaidOnce) {
  ProgramFolders folders("meldora-secrets");
  MemorySecretStore keyring;
  std::optional<std::string> made;
  {
    // No keyring has held this password, so it is made and kept in the file, and the file notice
    // appears once over two calls.
    ProgramRun outage(keyring, false);
    made = GameServerPassword(outage.store);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(GameServerPassword(outage.store), made);
    EXPECT_EQ(outage.told, std::vector<std::string>{kSecretInFileNotice});
  }
  {
    ProgramRun outage(keyring, false);
    // A later run without a keyring reads the same file password and reports nothing.
    EXPECT_EQ(GameServerPassword(outage.store), made) << "the file's password, as it is";
    EXPECT_TRUE(outage.told.empty());
  }
  {
    // Once a keyring runs, the password moves there; a later outage keeps to it.
    ProgramRun reachable(keyring, true);
    EXPECT_EQ(GameServerPassword(reachable.store), made);
    EXPECT_FALSE(fs::exists(SecretsFolder() / kGameServerPasswordSecret));
  }
  // Now that the keyring holds the password, an outage yields none and gives the keyring notice.
  ProgramRun outage(keyring, false);
  EXPECT_EQ(GameServerPassword(outage.store), std::nullopt);
  EXPECT_EQ(outage.told, std::vector<std::string>{kSecretInKeyringNotice});
}

}  // namespace
}  // namespace meldora
