#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <string>

namespace meldora {

// The result of a network match as the game-over window shows it.
struct MatchReport {
  std::string playerName;
  int playerScore = 0;
  std::string opponentLabel;  // the window's opponent label: name + "'s score:"
  std::string opponentName;
  int opponentScore = 0;
  int gameType = 0;  // the lobby type: 0 just for fun, 1 competition, 2 private room
};

// "Send Result": a mail to address with the match in its body. Names travel
// encoded, so a nickname cannot add recipients or headers to the mail.
QUrl MatchResultMail(const QString& address, const MatchReport& report, const QDateTime& now);

// The side that did not win logs the match (both sides on a draw), so each
// match is logged once.
bool LogsMatch(const MatchReport& report);
// The match log's path on the web server with its query; every character a
// query value cannot hold as it is travels encoded (blanks as "%20"), so a
// nickname with "&" or "=" stays one value.
std::string MatchLogPath(const MatchReport& report);

}  // namespace meldora
