#pragma once

#include <memory>
#include <string>

#include "services/http/qt_http_client.h"
#include "services/netplay/web_server.h"
#include "services/web/match_report.h"
#include "store/secret_store.h"

class QWidget;

namespace meldora {

class SettingsStore;

// The program's links to the world outside the game: the web client with
// the proxy settings, the secret store behind the proxy and account
// passwords, and the commands that use them.
class WebLinks {
 public:
  // Nothing waits long on the web server.
  static constexpr int kWebTimeoutMs = 5000;

  WebLinks(SettingsStore& store, std::unique_ptr<SecretStore> secrets);

  HttpClient& Http() { return http_; }
  SecretStore& Secrets() { return *secrets_; }
  // Read when needed, not at start: a locked keyring may ask the player to unlock it.
  ProxySettings Proxy();
  std::string WebServer() const;
  // Where "Download Now" of the upgrade check leads: the setting "Network\Download
  // Page", by default the download page of the web server.
  std::string DownloadPage() const;
  // This install's game-server password; throws when the secret store cannot
  // keep one (a password not kept would lock the player out later).
  std::string AccountPassword();

  // "Network Play Settings"; true after OK.
  bool EditSettings(QWidget* parent);
  // "Check for Upgrade...".
  void CheckForUpgrade(QWidget* parent);
  // "Send Result": asks for an address and opens a mail with the result.
  static void SendResultByMail(QWidget* parent, const MatchReport& report);
  // "OK" of the network game-over window: the side that did not win logs
  // the match on the web server; the answer is not waited for, so nothing
  // can press OK a second time meanwhile.
  void LogMatch(const MatchReport& report);

 private:
  SettingsStore& store_;
  std::unique_ptr<SecretStore> secrets_;
  QtHttpClient http_;
};

}  // namespace meldora
