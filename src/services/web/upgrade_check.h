#pragma once

#include <QString>

#include <optional>
#include <string>

namespace meldora {

inline constexpr const char* kVersionPath = "/version.txt";
inline constexpr const char* kSetupPath = "/melsetup.exe";
inline constexpr const char* kUnknownVersion = "unknown";

// The latest version named by the web server's answer: its first line, or
// "unknown" when there was no answer, an empty one, or an error page.
QString LatestVersionFrom(const std::optional<std::string>& answer);

// Whether to offer the download: the versions differ and the latest is known.
bool LaterVersionAvailable(const QString& own, const QString& latest);

}  // namespace meldora
