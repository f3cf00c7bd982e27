/*
 * Turns the web server's version answer into a version string and compares it with the running
 * version.
 */
#include "services/web/upgrade_check.h"

#include <QVersionNumber>

namespace meldora {

QString LatestVersionFrom(const std::optional<std::string>& answer) {
  if (!answer) return kUnknownVersion;
  // With no newline, find gives npos and substr keeps the whole answer. Trimming also drops a
  // trailing "\r".
  const QString firstLine = QString::fromStdString(answer->substr(0, answer->find('\n'))).trimmed();
  if (firstLine.isEmpty() || firstLine.startsWith('<')) return kUnknownVersion;
  return firstLine;
}

bool LaterVersionAvailable(const QString& own, const QString& latest) {
  const QVersionNumber latestNumber = QVersionNumber::fromString(latest);
  // A null number means nothing parsed.
  if (latestNumber.isNull()) return false;
  // Trailing zeros say nothing: "5.0.1.0" is "5.0.1".
  return QVersionNumber::compare(latestNumber.normalized(), QVersionNumber::fromString(own).normalized()) > 0;
}

}  // namespace meldora
