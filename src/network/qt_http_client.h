#pragma once

#include <QNetworkAccessManager>

#include "network/web_server.h"

namespace meldora {

// GET requests through Qt Network, through the proxy when one is set.
class QtHttpClient : public HttpClient {
 public:
  void Get(const std::string& url, const ProxySettings& proxy,
           std::function<void(std::optional<std::string> body)> done) override;

 private:
  QNetworkAccessManager manager_;
};

}  // namespace meldora
