/*
 * Sends GET requests through one QNetworkAccessManager, whose proxy is set from the given settings
 * before each request, and passes the body to the caller's callback when the reply finishes. A
 * failure, including a timeout, reaches the callback as no body.
 */
#include "services/http/qt_http_client.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "services/logging/logging.h"

namespace meldora {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// A request's address as the log shows it: no user and password, no query (a
// key may travel there). Qt's error texts quote the whole address, so a
// failure is logged by its kind instead.
QString Logged(const QUrl& url) {
  return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

}  // namespace

void QtHttpClient::Get(const std::string& url, const ProxySettings& proxy,
                       std::function<void(std::optional<std::string> body)> done) {
  // An empty proxy address means a direct connection; the proxy is set on every call, so one
  // request's proxy never carries over to the next.
  if (proxy.address.empty()) {
    manager_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  } else {
    manager_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Text(proxy.address), static_cast<quint16>(proxy.port),
                                    Text(proxy.user), Text(proxy.password)));
  }
  QNetworkRequest request{QUrl(Text(url))};
  // A transfer with no data for timeoutMs_ is aborted and finishes with an error.
  request.setTransferTimeout(timeoutMs_);
  qCDebug(lcHttp).noquote() << "GET" << Logged(request.url())
                            << (proxy.address.empty() ? QStringLiteral("direct")
                                                      : QStringLiteral("through the proxy %1:%2")
                                                            .arg(Text(proxy.address))
                                                            .arg(proxy.port));
  QNetworkReply* reply = manager_.get(request);
  // The reply is the connection's context, so the handler goes away with the reply; deleteLater
  // keeps the reply alive until the handler returns.
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ok) {
      qCDebug(lcHttp).noquote() << "GET" << Logged(reply->url()) << "answered" << status << "with" << body.size()
                                << "bytes";
    } else {
      qCWarning(lcHttp).noquote() << "GET" << Logged(reply->url()) << "failed:" << reply->error() << "HTTP status"
                                  << status;
    }
    reply->deleteLater();
    // A reply with any error, an HTTP error status among them, gives nullopt; a successful empty
    // body gives an empty string.
    done(ok ? std::optional<std::string>(body.toStdString()) : std::nullopt);
  });
}

}  // namespace meldora
