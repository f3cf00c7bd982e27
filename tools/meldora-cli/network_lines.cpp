/*
 * Turns each network event the NetworkHost interface reports into one line on the given stream,
 * prefixed by its kind so that a script's wait can look for it. Texts from the server and players
 * go through Escape, so a carriage return or line feed inside them cannot split a line.
 */
#include "network_lines.h"

#include "script_host.h"

namespace meldora {

void NetworkLines::ServerEvent(int code, const std::string& text) {
  // Every event text ends with a carriage return.
  const std::string shown = !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
  out_ << "net " << code << ' ' << Escape(shown) << '\n';
}

void NetworkLines::LobbyLine(const std::string& line) { out_ << "lobby " << Escape(line) << '\n'; }

void NetworkLines::MatchStarted(NetworkRole role, const std::string& opponent) {
  out_ << "match started role=" << static_cast<int>(role) << " opponent=" << Escape(opponent) << '\n';
}

void NetworkLines::MatchEnded() { out_ << "match ended\n"; }

void NetworkLines::ShowConnectionStatus(const std::string& text) { out_ << "connection " << Escape(text) << '\n'; }

// The sender flag is ignored: own and peer lines print alike.
void NetworkLines::ChatLine(const std::string& line, bool) { out_ << "chat " << Escape(line) << '\n'; }

void NetworkLines::ShowRuleDifferences(const std::vector<RuleDifference>& rows) {
  // Rule names and values print as given, without escaping.
  for (const RuleDifference& row : rows)
    out_ << "rule-difference " << row.name << ": " << row.own << " / " << row.peer << '\n';
}

}  // namespace meldora
