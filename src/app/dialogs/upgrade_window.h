#pragma once

#include <QDialog>

#include <string>

#include "services/netplay/web_server.h"

class QLabel;
class QPushButton;

namespace meldora {

// "Check for Upgrade": asks the web server for the latest version and, when it
// is a later one, offers the download page. The window stays responsive while
// it asks; the web client's time-out ends a wait for a silent server.
class UpgradeWindow : public QDialog {
 public:
  UpgradeWindow(HttpClient& http, const std::string& webServer, const std::string& downloadPage,
                const ProxySettings& proxy, QWidget* parent = nullptr);
  ~UpgradeWindow() override;

  bool Checking() const { return checking_; }

 private:
  void ShowLatest(const QString& latest);

  std::string downloadPage_;
  bool checking_ = true;
  QLabel* current_;
  QLabel* latest_;
  QLabel* later_;
  QPushButton* downloadButton_;
};

}  // namespace meldora
