/*
 * Turns a finished match's scores into a mail link and a log path on the web server. Both go
 * through FullyEncoded, so a name holding '&', '=' or blanks cannot split a query item.
 */
#include "services/web/match_report.h"

#include <QUrlQuery>

namespace meldora {

namespace {

QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Each key and each value is percent-encoded on its own before '=' and '&' join them; the encoded
// bytes are plain ASCII, so fromLatin1 reads them unchanged.
QString FullyEncoded(const QList<std::pair<QString, QString>>& items) {
  QStringList pairs;
  for (const auto& [key, value] : items)
    pairs << QString::fromLatin1(QUrl::toPercentEncoding(key)) + "=" + QString::fromLatin1(QUrl::toPercentEncoding(value));
  return pairs.join('&');
}

}  // namespace

QUrl MatchResultMail(const QString& address, const MatchReport& report, const QDateTime& now) {
  const QString body = Qs(report.playerName) + "'s Score:" + QString::number(report.playerScore) + "\r\n" +
                       Qs(report.opponentLabel) + " " + QString::number(report.opponentScore) + "\r\n" +
                       "Timestamp: " + now.toString("yyyy-MM-dd hh:mm:ss") + "\r\n";
  QUrl mail;
  mail.setScheme("mailto");
  mail.setPath(address.trimmed());
  // The query is set already percent-encoded and holds two items, the subject and the body.
  mail.setQuery(FullyEncoded({{"Subject", "Meldora Match Result"}, {"Body", body}}), QUrl::StrictMode);
  return mail;
}

// True when the opponent scored at least as much as the player, so a tie such as 500 against 500
// counts.
bool LogsMatch(const MatchReport& report) { return report.opponentScore >= report.playerScore; }

std::string MatchLogPath(const MatchReport& report) {
  const QString query = FullyEncoded({{"nickname1", Qs(report.playerName)},
                                      {"score1", QString::number(report.playerScore)},
                                      {"nickname2", Qs(report.opponentName)},
                                      {"score2", QString::number(report.opponentScore)},
                                      {"gametype", QString::number(report.gameType)}});
  return "/lobby/matchlog.php?" + query.toStdString();
}

}  // namespace meldora
