/*
 * Loads, edits and stores the network play settings: the proxy, through the proxy helpers and the
 * secret store, plus the game server's name, its port and the Allow Unencrypted switch. The dialog
 * fills its fields from LoadNetPlaySettings, Settings turns the fields back into a
 * NetPlaySettings, and accept saves them with SaveNetPlaySettings. The dialog stays open when the
 * store throws, and it warns but closes when the proxy password did not reach the secret store.
 */
#include "app/netwindows/net_settings_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"
#include "services/http/network_settings.h"
#include "store/secret_store.h"
#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr const char* kServer = "Network\\Server";
constexpr const char* kPort = "Network\\Port";
constexpr const char* kAllowUnencrypted = "Network\\Allow Unencrypted";

// Zero or a negative port shows an empty field, and an empty field reads back as 0 through toInt.
QString PortText(int port) { return port > 0 ? QString::number(port) : QString(); }

}  // namespace

NetPlaySettings LoadNetPlaySettings(SettingsStore& store, SecretStore& secrets) {
  NetPlaySettings settings;
  // The proxy part, including its password, comes from the proxy helpers using both stores.
  settings.proxy = LoadProxySettings(store, secrets);
  settings.server = store.ReadSettingString(kServer);
  settings.port = store.ReadSettingInt(kPort);
  settings.allowUnencrypted = store.ReadSettingBool(kAllowUnencrypted);
  return settings;
}

// The server values are written before the proxy. A StoreError from WriteValues reaches the caller
// before SaveProxySettings runs.
bool SaveNetPlaySettings(SettingsStore& store, SecretStore& secrets, const NetPlaySettings& settings) {
  store.WriteValues({{kServer, RegValue::Sz(settings.server)},
                     {kPort, RegValue::Dword(settings.port)},
                     {kAllowUnencrypted, RegValue::Dword(settings.allowUnencrypted ? 1 : 0)}});
  SaveProxySettings(store, secrets, settings.proxy);
  // With no proxy password there is nothing to check, so the result is true.
  if (settings.proxy.password.empty()) return true;
  const SecretStore::ReadResult kept = secrets.Read(kProxyPasswordSecret);
  // The password counts as kept only if reading it back finds it with the same text; if it is
  // missing or different, the result is false.
  return kept.status == SecretStore::Status::kFound && kept.value == settings.proxy.password;
}

NetSettingsDialog::NetSettingsDialog(SettingsStore& store, SecretStore& secrets, QWidget* parent)
    : QDialog(parent), store_(store), secrets_(secrets) {
  setObjectName("fmNetSettings");
  setWindowTitle(tr("Network Play Settings"));
  // The stored password fills a masked field, so it can be kept unchanged on OK.
  const NetPlaySettings stored = LoadNetPlaySettings(store, secrets_);

  auto* proxy = new QGroupBox(tr("Proxy Server"), this);
  auto* proxyForm = new QFormLayout(proxy);
  address_ = AddField("edAddress", Qs(stored.proxy.address));
  port_ = AddField("edPort", PortText(stored.proxy.port), true);
  user_ = AddField("edUser", Qs(stored.proxy.user));
  password_ = AddField("edPassword", Qs(stored.proxy.password));
  password_->setEchoMode(QLineEdit::Password);
  proxyForm->addRow(tr("&Address:"), address_);
  proxyForm->addRow(tr("&Port:"), port_);
  proxyForm->addRow(tr("&User:"), user_);
  proxyForm->addRow(tr("Pass&word:"), password_);
  auto* proxyNote = new QLabel(tr("Leave the address empty when your internet connection needs no proxy."));
  proxyNote->setWordWrap(true);
  proxyForm->addRow(proxyNote);

  auto* server = new QGroupBox(tr("Game Server"), this);
  auto* serverForm = new QFormLayout(server);
  serverName_ = AddField("edServer", Qs(stored.server));
  serverPort_ = AddField("edServerPort", PortText(stored.port), true);
  allowUnencrypted_ = new QCheckBox(tr("Allow &Unencrypted"), this);
  allowUnencrypted_->setObjectName("ckAllowUnencrypted");
  allowUnencrypted_->setChecked(stored.allowUnencrypted);
  allowUnencrypted_->setToolTip(
      "Allow a connection without verified encryption to a server that is not on this computer,\n"
      "for example one on your home network. Others on the way could read and change the game.");
  serverForm->addRow(tr("&Server:"), serverName_);
  serverForm->addRow(tr("P&ort:"), serverPort_);
  serverForm->addRow(allowUnencrypted_);
  auto* serverNote = new QLabel(tr("Leave the server empty to look it up on the Meldora web site."));
  serverNote->setWordWrap(true);
  serverForm->addRow(serverNote);

  QPushButton* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("bnOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(AddResultButton(this, "Cancel", QDialog::Rejected, "bnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(proxy);
  layout->addWidget(server);
  layout->addLayout(buttons);
  setFixedWidth(360);
}

QLineEdit* NetSettingsDialog::AddField(const char* name, const QString& text, bool portField) {
  auto* field = new QLineEdit(text, this);
  field->setObjectName(name);
  // Ports accept 0 to 65535; the validator is a child of the field and goes with it.
  if (portField) field->setValidator(new QIntValidator(0, 65535, field));
  return field;
}

NetPlaySettings NetSettingsDialog::Settings() const {
  NetPlaySettings settings;
  // The address and server are trimmed, while the user and password are taken exactly as typed,
  // spaces included.
  settings.proxy.address = address_->text().trimmed().toStdString();
  // An empty port field gives 0.
  settings.proxy.port = port_->text().toInt();
  settings.proxy.user = user_->text().toStdString();
  settings.proxy.password = password_->text().toStdString();
  settings.server = serverName_->text().trimmed().toStdString();
  settings.port = serverPort_->text().toInt();
  settings.allowUnencrypted = allowUnencrypted_->isChecked();
  return settings;
}

void NetSettingsDialog::accept() {
  bool passwordKept = false;
  try {
    passwordKept = SaveNetPlaySettings(store_, secrets_, Settings());
  } catch (const StoreError& error) {
    // After an error the dialog stays open, so the player can try again or cancel.
    QMessageBox::critical(this, "Meldora", tr("The settings could not be stored: %1").arg(error.what()));
    return;
  }
  // The other settings are already stored at this point; after the warning, the dialog closes
  // normally.
  if (!passwordKept)
    QMessageBox::warning(this, "Meldora",
                         "The proxy password could not be stored in your keyring. "
                         "It is used until Meldora closes; please enter it again next time.");
  QDialog::accept();
}

}  // namespace meldora
