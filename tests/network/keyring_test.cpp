// The keyring through QtKeychain on a real session bus. keyring_test.sh runs
// these with no bus, with a bus where no keyring service can start, and with
// gnome-keyring, each in a process of its own (the bus is chosen once a run).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "network/keyring_secret_store.h"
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

}  // namespace
}  // namespace meldora

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
