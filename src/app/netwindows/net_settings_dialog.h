#pragma once

#include <QDialog>

#include <string>

#include "services/netplay/web_server.h"

class QCheckBox;
class QLineEdit;

namespace meldora {

class SecretStore;
class SettingsStore;

// What "Network Play Settings" edits: the proxy of the web requests and the
// game server. An empty server (or port 0) is looked up on the web server.
struct NetPlaySettings {
  ProxySettings proxy;
  std::string server;
  int port = 0;
  bool allowUnencrypted = false;
};
NetPlaySettings LoadNetPlaySettings(SettingsStore& store, SecretStore& secrets);
// False when the proxy password could not be kept in the secret store.
bool SaveNetPlaySettings(SettingsStore& store, SecretStore& secrets, const NetPlaySettings& settings);

// "Network Play Settings": shows the stored values; OK stores them.
class NetSettingsDialog : public QDialog {
 public:
  NetSettingsDialog(SettingsStore& store, SecretStore& secrets, QWidget* parent = nullptr);

  // The values as the fields show them.
  NetPlaySettings Settings() const;

  void accept() override;

 private:
  QLineEdit* AddField(const char* name, const QString& text, bool portField = false);

  SettingsStore& store_;
  SecretStore& secrets_;
  QLineEdit* address_;
  QLineEdit* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  QLineEdit* serverName_;
  QLineEdit* serverPort_;
  QCheckBox* allowUnencrypted_;
};

}  // namespace meldora
