/*
 * Starts the web-standin script as a child process that serves files from a fresh temporary
 * folder, then reads the first two lines the script prints to learn its address and the setting
 * value to pass to the game. Tests then add or delete files under the served "site" folder with
 * Serve and Remove, and read the request log the script keeps through Requests. The destructor
 * stops the process, waiting up to five seconds.
 */
#include "web_standin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTextStream>

namespace meldora::testing {

WebStandIn::WebStandIn() {
  const QString log = folder_.filePath("requests.log");
  // Creates site/lobby before the script starts, so the folder it is told to serve already exists.
  QDir(folder_.path()).mkpath("site/lobby");
  process_.start(MELDORA_SOURCE_DIR "/scripts/web-standin",
                 {"--folder", folder_.filePath("site"), "--port", "0", "--log", log});
  // The first line names the address, the second how to point the game at it.
  static const QRegularExpression address("http://(127\\.0\\.0\\.1:\\d+)");
  static const QRegularExpression instructions("MELDORA_WEB_SERVER=(\\S+)");
  // Collects output until two newlines have arrived or 20 seconds pass with no new output.
  QString output;
  while (output.count('\n') < 2 && process_.waitForReadyRead(20000)) output += process_.readAll();
  const QRegularExpressionMatch match = address.match(output);
  // A failed start only records a failure and does not stop the test, so Server() and
  // WebServerSetting() are then empty.
  if (!match.hasMatch()) ADD_FAILURE() << "The web stand-in did not start: " << process_.readAllStandardError().toStdString();
  server_ = match.captured(1);
  webServerSetting_ = instructions.match(output).captured(1);
}

WebStandIn::~WebStandIn() {
  process_.terminate();
  process_.waitForFinished(5000);
}

void WebStandIn::Serve(const std::string& path, const std::string& content) {
  // The path is appended straight to "site", so it must begin with '/': "/lobby/x" becomes
  // <folder>/site/lobby/x.
  QFile file(folder_.filePath("site" + QString::fromStdString(path)));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content.data(), static_cast<qint64>(content.size()));
}

void WebStandIn::Remove(const std::string& path) { QFile::remove(folder_.filePath("site" + QString::fromStdString(path))); }

std::vector<std::string> WebStandIn::Requests() const {
  std::vector<std::string> lines;
  QFile log(folder_.filePath("requests.log"));
  // Before the script has logged anything there is no file, and the result is empty.
  if (!log.open(QIODevice::ReadOnly)) return lines;
  QTextStream in(&log);
  while (!in.atEnd()) lines.push_back(in.readLine().toStdString());
  return lines;
}

// The system picks a free port for the probe, which is closed again, leaving an address where
// nothing listens.
QString UnusedServer() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QString("127.0.0.1:%1").arg(port);
}

}  // namespace meldora::testing
