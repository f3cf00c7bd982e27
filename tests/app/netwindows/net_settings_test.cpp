// "Network Play Settings": the proxy and the game server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/netwindows/net_settings_dialog.h"
#include "qt_printers.h"
#include "services/http/network_settings.h"
#include "store/secret_store.h"
#include "store/settings_store.h"
#include "support/program_folders.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

class NetSettings : public ::testing::Test {
 protected:
  // Returns null when no line edit has that name.
  QLineEdit* Field(NetSettingsDialog& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }

  // Declared before store so the test folders exist when MakeSettingsStore runs; members are built
  // in declaration order.
  testing_support::ProgramFolders folders;
  SettingsStore store = MakeSettingsStore();
  // Secrets kept in memory, so tests can read back what the dialog wrote.
  MemorySecretStore secrets;
};

// A keyring that refuses to keep anything.
class RefusingSecretStore : public SecretStore {
 public:
  // Every call fails: reads report the keyring unavailable, and writes and removals return false.
  ReadResult Read(const std::string&) override { return {Status::kUnavailable, {}}; }
  bool Write(const std::string&, const std::string&) override { return false; }
  bool Remove(const std::string&) override { return false; }
};

QByteArray StoreBytes() {
  QByteArray bytes;
  // Reads the user store file and its "-wal" companion, so a password written to either would be
  // found; a file that cannot be opened adds nothing.
  for (const char* suffix : {"", "-wal"}) {
    QFile file(QString::fromStdString(StoreFile(Scope::User).string()) + suffix);
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll();
  }
  return bytes;
}

}  // namespace

TEST_F(NetSettings, ShowsTheStoredValues) {
  store.WriteValue("Network\\ProxyServer", std::string_view("proxy.lan"));
  store.WriteValue("Network\\ProxyPort", std::string_view("3128"));
  store.WriteValue("Network\\ProxyUser", std::string_view("ann"));
  // The proxy password comes from the secret store, not the settings store, and is shown masked.
  secrets.Write(kProxyPasswordSecret, "s3cret");
  store.WriteValue("Network\\Server", std::string_view("games.lan"));
  store.WriteValue("Network\\Port", 5222);
  store.WriteValue("Network\\Allow Unencrypted", true);
  NetSettingsDialog dialog(store, secrets);
  EXPECT_EQ(dialog.windowTitle(), "Network Play Settings");
  EXPECT_EQ(Field(dialog, "edAddress")->text(), "proxy.lan");
  EXPECT_EQ(Field(dialog, "edPort")->text(), "3128");
  EXPECT_EQ(Field(dialog, "edUser")->text(), "ann");
  EXPECT_EQ(Field(dialog, "edPassword")->text(), "s3cret");
  EXPECT_EQ(Field(dialog, "edPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Field(dialog, "edServer")->text(), "games.lan");
  EXPECT_EQ(Field(dialog, "edServerPort")->text(), "5222");
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("ckAllowUnencrypted")->isChecked());
}

TEST_F(NetSettings, OkStoresEverythingAndThePasswordOnlyInTheSecretStore) {
  NetSettingsDialog dialog(store, secrets);
  EXPECT_TRUE(Field(dialog, "edServer")->text().isEmpty());
  EXPECT_TRUE(Field(dialog, "edServerPort")->text().isEmpty()) << "port 0 shows as empty";
  // Padded with blanks to show that the address is trimmed before it is stored.
  Field(dialog, "edAddress")->setText(" proxy.lan ");
  Field(dialog, "edPort")->setText("8080");
  Field(dialog, "edUser")->setText("ann");
  Field(dialog, "edPassword")->setText("pa55-Secret-Word");
  Field(dialog, "edServer")->setText("games.lan");
  Field(dialog, "edServerPort")->setText("4444");
  dialog.findChild<QCheckBox*>("ckAllowUnencrypted")->setChecked(true);
  dialog.findChild<QPushButton*>("bnOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  const NetPlaySettings stored = LoadNetPlaySettings(store, secrets);
  EXPECT_EQ(stored.proxy.address, "proxy.lan");
  EXPECT_EQ(stored.proxy.port, 8080);
  EXPECT_EQ(stored.proxy.user, "ann");
  EXPECT_EQ(stored.proxy.password, "pa55-Secret-Word");
  EXPECT_EQ(stored.server, "games.lan");
  EXPECT_EQ(stored.port, 4444);
  EXPECT_TRUE(stored.allowUnencrypted);
  // The password is neither a settings key nor anywhere in the store's raw bytes; only the secret
  // store holds it.
  EXPECT_FALSE(store.ValueExists("Network\\ProxyPass"));
  EXPECT_FALSE(StoreBytes().contains("pa55-Secret-Word"));
  EXPECT_EQ(secrets.Read(kProxyPasswordSecret).value, "pa55-Secret-Word");
}

TEST_F(NetSettings, PortsTakeOnlyNumbers) {
  NetSettingsDialog dialog(store, secrets);
  for (const char* name : {"edPort", "edServerPort"}) {
    QLineEdit* port = Field(dialog, name);
    port->setText("");
    // Typed key by key, so each letter is dropped: "44a4x" leaves "444".
    QTest::keyClicks(port, "44a4x");
    EXPECT_EQ(port->text(), "444") << name;
  }
}

TEST_F(NetSettings, CancelStoresNothing) {
  NetSettingsDialog dialog(store, secrets);
  Field(dialog, "edServer")->setText("games.lan");
  // Cancel discards the typed server without writing any key.
  dialog.findChild<QPushButton*>("bnCancel")->click();
  EXPECT_FALSE(store.ValueExists("Network\\Server"));
}

TEST_F(NetSettings, APasswordTheKeyringRefusesIsReportedAndTheRestStored) {
  RefusingSecretStore refusing;
  NetSettingsDialog dialog(store, refusing);
  Field(dialog, "edAddress")->setText("proxy.lan");
  Field(dialog, "edPassword")->setText("secret");
  QString warning;
  // Registered before the click because the warning box opens during OK.
  OnNextDialog<QMessageBox>([&](QMessageBox& box) { warning = box.text(); });
  dialog.findChild<QPushButton*>("bnOK")->click();
  EXPECT_TRUE(warning.contains("could not be stored in your keyring")) << warning.toStdString();
  // The refused password is reported, yet the dialog still accepts and the other fields are
  // written.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(store.ReadSettingString("Network\\ProxyServer"), "proxy.lan");
}

}  // namespace meldora::testing
