// The keyring through QtKeychain on a real session bus. keyring_test.sh runs
// these with no bus, with a bus where no keyring service can start, and with
// gnome-keyring, each in a process of its own (the bus is chosen once a run);
// and one install through a keyring outage, a run at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "services/keyring/keyring_secret_store.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

using Status = SecretStore::Status;
using std::chrono::steady_clock;

TEST(KeyringWithoutServiceTest, EveryCallSaysUnavailableAtOnce) {
  KeyringSecretStore keyring("Meldora test", std::chrono::seconds(60));
  const auto start = steady_clock::now();
  EXPECT_EQ(keyring.Read("game-server-password").status, Status::kUnavailable);
  EXPECT_FALSE(keyring.Write("game-server-password", "x"));
  // Far below the patience, and below the bus's own 25 s time-out.
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(KeyringWithoutServiceTest, ThePasswordGoesToTheSecretsFolder) {
  testing_support::ProgramFolders folders("meldora-keyring");
  const std::optional<std::string> password = GameServerPassword(*MakeSecretStore());
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(FileSecretStore(SecretsFolder()).Read(kGameServerPasswordSecret).value, *password);
  EXPECT_EQ(GameServerPassword(*MakeSecretStore()), password);
}

TEST(KeyringWithServiceTest, ASecretIsKeptReadAndRemoved) {
  KeyringSecretStore keyring("Meldora test");
  const std::string secret("s3cr\xE9t\0\xFF", 8);
  ASSERT_TRUE(keyring.Write("proxy-password", secret));
  const SecretStore::ReadResult read = keyring.Read("proxy-password");
  EXPECT_EQ(read.status, Status::kFound);
  EXPECT_EQ(read.value, secret);
  EXPECT_TRUE(keyring.Remove("proxy-password"));
  EXPECT_EQ(keyring.Read("proxy-password").status, Status::kNotFound);
}

TEST(KeyringWithServiceTest, ThePasswordGoesToTheKeyringAndAnOldFileCopyMovesThere) {
  testing_support::ProgramFolders folders("meldora-keyring");
  ASSERT_TRUE(FileSecretStore(SecretsFolder()).Write(kGameServerPasswordSecret, "made-on-a-day-without-keyring"));
  EXPECT_EQ(GameServerPassword(*MakeSecretStore()), "made-on-a-day-without-keyring");
  EXPECT_EQ(FileSecretStore(SecretsFolder()).Read(kGameServerPasswordSecret).status, Status::kNotFound);
  EXPECT_EQ(KeyringSecretStore().Read(kGameServerPasswordSecret).value, "made-on-a-day-without-keyring");
  EXPECT_TRUE(KeyringSecretStore().Remove(kGameServerPasswordSecret));
}

// ---- One install through a keyring outage (the folders of keyring_test.sh, kept across its runs) ----

// The program's store as MakeSecretStore makes it, with less patience for a
// keyring that does not answer, and what it told.
struct ProgramSecrets {
  std::vector<std::string> told;
  FallbackSecretStore store{std::make_unique<KeyringSecretStore>("Meldora", std::chrono::seconds(3)),
                            std::make_unique<FileSecretStore>(SecretsFolder()),
                            [this](const std::string& text) { told.push_back(text); }};
};

TEST(KeyringOutageTest, FirstTheKeyringKeepsThePassword) {
  ProgramSecrets secrets;
  const std::optional<std::string> password = GameServerPassword(secrets.store);
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(KeyringSecretStore().Read(kGameServerPasswordSecret).value, *password);
  EXPECT_TRUE(secrets.told.empty());
}

TEST(KeyringOutageTest, WithoutTheKeyringNoSecondPasswordIsMadeAndThatIsSaidOnce) {
  ProgramSecrets secrets;
  const auto start = steady_clock::now();
  EXPECT_EQ(GameServerPassword(secrets.store), std::nullopt);
  EXPECT_EQ(GameServerPassword(secrets.store), std::nullopt);
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(secrets.told, std::vector<std::string>{kSecretInKeyringNotice});
  EXPECT_FALSE(std::filesystem::exists(SecretsFolder() / kGameServerPasswordSecret));
}

TEST(KeyringOutageTest, BackTheKeyringGivesTheSamePassword) {
  ProgramSecrets secrets;
  const std::optional<std::string> password = GameServerPassword(secrets.store);
  ASSERT_TRUE(password.has_value());
  // Nothing was written while the keyring was away: the keyring's password is the first one.
  EXPECT_EQ(KeyringSecretStore().Read(kGameServerPasswordSecret).value, *password);
  EXPECT_FALSE(std::filesystem::exists(SecretsFolder() / kGameServerPasswordSecret));
  EXPECT_TRUE(secrets.told.empty());
}

// A keyring service that takes every call and never answers, as one waiting
// for an unlock prompt nobody sees.
class SilentObject : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

int RunSilentKeyring() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  SilentObject silent;
  if (!bus.registerVirtualObject("/", &silent, QDBusConnection::SubPath) ||
      !bus.registerService("org.freedesktop.secrets"))
    return 1;
  return QCoreApplication::exec();
}

}  // namespace
}  // namespace meldora

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--silent-keyring") == 0) return meldora::RunSilentKeyring();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
