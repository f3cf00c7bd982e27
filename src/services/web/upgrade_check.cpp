#include "services/web/upgrade_check.h"

namespace meldora {

QString LatestVersionFrom(const std::optional<std::string>& answer) {
  if (!answer) return kUnknownVersion;
  const QString firstLine = QString::fromStdString(answer->substr(0, answer->find('\n'))).trimmed();
  if (firstLine.isEmpty() || firstLine.startsWith('<')) return kUnknownVersion;
  return firstLine;
}

bool LaterVersionAvailable(const QString& own, const QString& latest) {
  return own != latest && latest != kUnknownVersion;
}

}  // namespace meldora
