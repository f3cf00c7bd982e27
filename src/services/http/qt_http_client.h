#pragma once

#include <QNetworkAccessManager>

#include "services/netplay/web_server.h"

namespace meldora {

// GET requests through Qt Network, through the proxy when one is set.
class QtHttpClient : public HttpClient {
 public:
  void Get(const std::string& url, const ProxySettings& proxy,
           std::function<void(std::optional<std::string> body)> done) override;
  // A server that has not answered by then counts as a failure.
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  QNetworkAccessManager manager_;
  int timeoutMs_ = 15000;
};

}  // namespace meldora
