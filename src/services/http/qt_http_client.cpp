#include "services/http/qt_http_client.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace meldora {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void QtHttpClient::Get(const std::string& url, const ProxySettings& proxy,
                       std::function<void(std::optional<std::string> body)> done) {
  if (proxy.address.empty()) {
    manager_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  } else {
    manager_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Text(proxy.address), static_cast<quint16>(proxy.port),
                                    Text(proxy.user), Text(proxy.password)));
  }
  QNetworkRequest request{QUrl(Text(url))};
  request.setTransferTimeout(timeoutMs_);
  QNetworkReply* reply = manager_.get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    done(ok ? std::optional<std::string>(body.toStdString()) : std::nullopt);
  });
}

}  // namespace meldora
