#pragma once

#include <QString>

#include <optional>
#include <string>

namespace meldora {

inline constexpr const char* kVersionPath = "/version.txt";
inline constexpr const char* kDownloadPagePath = "/download/";
inline constexpr const char* kUnknownVersion = "unknown";

// The latest version named by the web server's answer: its first line, or
// "unknown" when there was no answer, an empty one, or an error page.
QString LatestVersionFrom(const std::optional<std::string>& answer);

// Whether to offer the download: the latest version starts with a version
// number above our own, compared number by number ("5.0.10" is after "5.0.9",
// "5.1" after "5.0.1"). An older server is no upgrade, and a first line that is
// no version number offers nothing.
bool LaterVersionAvailable(const QString& own, const QString& latest);

}  // namespace meldora
