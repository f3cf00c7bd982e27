#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace meldora::testing {

// scripts/web-standin serving a fresh folder on a free port of 127.0.0.1.
class WebStandIn {
 public:
  WebStandIn();
  ~WebStandIn();

  // Puts a file at path (below the folder) for the next requests.
  void Serve(const std::string& path, const std::string& content);
  void Remove(const std::string& path);
  // host:port, as the web server setting takes it.
  QString Server() const { return server_; }
  // The MELDORA_WEB_SERVER value the stand-in tells to use, as it tells it.
  QString WebServerSetting() const { return webServerSetting_; }
  // The requests logged so far: method, path with query, status.
  std::vector<std::string> Requests() const;

 private:
  QTemporaryDir folder_;
  QProcess process_;
  QString server_;
  QString webServerSetting_;
};

// host:port where nothing listens.
QString UnusedServer();

}  // namespace meldora::testing
