/*
 * Shows the running version, asks the web server for the latest one through HttpClient, and when
 * that is later reveals a bold notice and enables Download Now. The request starts in the
 * constructor under a wait cursor. The callback reaches the window only through a QPointer, so a
 * window already closed is skipped. The cursor is restored by ShowLatest, or by the destructor
 * while checking_ is still set.
 */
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

UpgradeWindow::UpgradeWindow(HttpClient& http, const std::string& webServer, const std::string& downloadPage,
                             const ProxySettings& proxy, QWidget* parent)
    : QDialog(parent), downloadPage_(downloadPage), current_(new QLabel(this)), latest_(new QLabel(this)),
      later_(new QLabel(tr("There is a later version available."), this)),
      downloadButton_(new QPushButton(tr("Download Now"), this)) {
  setObjectName("fmCheckUpgrade");
  setWindowTitle(tr("Meldora"));
  current_->setObjectName("lbCurrent");
  current_->setText(QString("You currently have version ") + kVersion);
  latest_->setObjectName("lbLatest");
  latest_->setText(tr("Looking for the latest version..."));
  later_->setObjectName("lbLater");
  later_->setVisible(false);
  QFont bold = later_->font();
  bold.setBold(true);
  later_->setFont(bold);

  downloadButton_->setObjectName("btDownload");
  downloadButton_->setEnabled(false);
  // Opens the download page in the system browser, then closes the window as accepted.
  connect(downloadButton_, &QPushButton::clicked, this, [this] {
    QDesktopServices::openUrl(QUrl(Qs(downloadPage_)));
    accept();
  });
  QPushButton* close = AddResultButton(this, "Close", QDialog::Rejected, "btClose");
  close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(downloadButton_);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(current_);
  layout->addWidget(latest_);
  layout->addWidget(later_);
  layout->addLayout(buttons);
  setMinimumWidth(300);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  QPointer<UpgradeWindow> window(this);
  http.Get(WebAddress(webServer, kVersionPath), proxy, [window](const std::optional<std::string>& answer) {
    if (window) window->ShowLatest(LatestVersionFrom(answer));
  });
}

// Restores the cursor only if no answer arrived, so the wait cursor set in the constructor is
// popped exactly once.
UpgradeWindow::~UpgradeWindow() {
  if (checking_) QApplication::restoreOverrideCursor();
}

void UpgradeWindow::ShowLatest(const QString& latest) {
  checking_ = false;
  QApplication::restoreOverrideCursor();
  latest_->setText("The latest version is " + latest);
  // Download is offered only when this check reports the answer as later than kVersion.
  const bool later = LaterVersionAvailable(kVersion, latest);
  later_->setVisible(later);
  downloadButton_->setEnabled(later);
  if (!later) return;
  // Close had the focus while the download was not offered, and a focused
  // button takes Return before the default one does.
  downloadButton_->setDefault(true);
  downloadButton_->setFocus();
}

}  // namespace meldora
