/*
 * Carries out the WebLinks commands over one settings store, one owned secret store and one HTTP
 * client whose timeout is set once, at construction. Each command reads the web server base, the
 * download page or the proxy settings from the stores when it runs and hands them to a dialog, a
 * mail link or the client.
 */
#include "app/web_links.h"
#include "services/http/network_settings.h"

#include <QDesktopServices>
#include <QInputDialog>

#include <stdexcept>

#include "app/dialogs/upgrade_window.h"
#include "app/netwindows/net_settings_dialog.h"
#include "services/web/upgrade_check.h"
#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr const char* kDownloadPage = "Network\\Download Page";

}  // namespace

WebLinks::WebLinks(SettingsStore& store, std::unique_ptr<SecretStore> secrets)
    : store_(store), secrets_(std::move(secrets)) {
  http_.SetTimeoutMs(kWebTimeoutMs);
}

ProxySettings WebLinks::Proxy() { return LoadProxySettings(store_, *secrets_); }

std::string WebLinks::WebServer() const { return WebServerBase(store_); }

std::string WebLinks::DownloadPage() const {
  return store_.ReadSettingString(kDownloadPage, WebAddress(WebServer(), kDownloadPagePath));
}

std::string WebLinks::AccountPassword() {
  const std::optional<std::string> password = GameServerPassword(*secrets_);
  // An absent password is reported by throwing, not by an empty string, so no caller can take it
  // for a real one.
  if (!password) throw std::runtime_error("the account password cannot be kept");
  return *password;
}

bool WebLinks::EditSettings(QWidget* parent) {
  return NetSettingsDialog(store_, *secrets_, parent).exec() == QDialog::Accepted;
}

void WebLinks::CheckForUpgrade(QWidget* parent) {
  UpgradeWindow(http_, WebServer(), DownloadPage(), Proxy(), parent).exec();
}

void WebLinks::SendResultByMail(QWidget* parent, const MatchReport& report) {
  bool ok = false;
  const QString address =
      QInputDialog::getText(parent, "Meldora", "Email address to report this match to:", QLineEdit::Normal, {}, &ok);
  // Cancelling the dialog opens nothing, but an empty address accepted with OK still opens the
  // mail.
  if (ok) QDesktopServices::openUrl(MatchResultMail(address, report, QDateTime::currentDateTime()));
}

void WebLinks::LogMatch(const MatchReport& report) {
  if (!LogsMatch(report)) return;
  // The reply, present or not, is dropped; a match that LogsMatch rejects sends no request at all.
  http_.Get(WebAddress(WebServer(), MatchLogPath(report)), Proxy(), [](const std::optional<std::string>&) {});
}

}  // namespace meldora
