#include "app/dialogs/upgrade_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"
#include "services/web/upgrade_check.h"
#include "version.h"

namespace meldora {

UpgradeWindow::UpgradeWindow(HttpClient& http, const std::string& webServer, const ProxySettings& proxy,
                                 QWidget* parent)
    : QDialog(parent), webServer_(webServer), lbCurrent_(new QLabel(this)), lbLatest_(new QLabel(this)),
      lbLater_(new QLabel("There is a later version available.", this)),
      btDownload_(new QPushButton("Download Now", this)) {
  setObjectName("fmCheckUpgrade");
  setWindowTitle("Meldora");
  lbCurrent_->setObjectName("lbCurrent");
  lbCurrent_->setText(QString("You currently have version ") + kVersion);
  lbLatest_->setObjectName("lbLatest");
  lbLatest_->setText("Looking for the latest version...");
  lbLater_->setObjectName("lbLater");
  lbLater_->setVisible(false);
  QFont bold = lbLater_->font();
  bold.setBold(true);
  lbLater_->setFont(bold);

  btDownload_->setObjectName("btDownload");
  btDownload_->setEnabled(false);
  connect(btDownload_, &QPushButton::clicked, this, [this] {
    QDesktopServices::openUrl(QUrl(Qs(WebAddress(webServer_, kSetupPath))));
    accept();
  });
  QPushButton* close = AddResultButton(this, "Close", QDialog::Rejected, "btClose");
  close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btDownload_);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbCurrent_);
  layout->addWidget(lbLatest_);
  layout->addWidget(lbLater_);
  layout->addLayout(buttons);
  setMinimumWidth(300);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<UpgradeWindow> window(this);
  http.Get(WebAddress(webServer_, kVersionPath), proxy, [window](const std::optional<std::string>& answer) {
    if (window) window->ShowLatest(LatestVersionFrom(answer));
  });
}

UpgradeWindow::~UpgradeWindow() {
  if (checking_) QApplication::restoreOverrideCursor();
}

void UpgradeWindow::ShowLatest(const QString& latest) {
  checking_ = false;
  QApplication::restoreOverrideCursor();
  lbLatest_->setText("The latest version is " + latest);
  const bool later = LaterVersionAvailable(kVersion, latest);
  lbLater_->setVisible(later);
  btDownload_->setEnabled(later);
  if (later) btDownload_->setDefault(true);
}

}  // namespace meldora
