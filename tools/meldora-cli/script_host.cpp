/*
 * Stands in for the game's window in the headless driver: each call the game makes on ScriptHost
 * prints one line, and questions are answered from a queue of answers, Yes or the proposed text
 * when none is queued. Escape, EscapeField and Unescape convert between raw bytes and the one-line
 * form of printed lines and script words. The counts of scored hands and ended games and the quit
 * flag are what the runner's play-until and waits watch. Game commands are printed and, when a
 * network part is present, passed on to it.
 */
#include "script_host.h"

#include <cstdio>

#include "core/rules/game.h"
#include "services/netplay/network_play.h"

namespace meldora {

namespace {

// "" only for a value outside the four kinds.
const char* KindWord(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return "information";
    case MessageKind::Warning: return "warning";
    case MessageKind::Error: return "error";
    case MessageKind::Confirmation: return "confirmation";
  }
  return "";
}

// Comma-joined with no blanks: values 100 and 50 give "100,50".
std::string Breakdown(const HandScore& score) {
  std::string text;
  for (size_t i = 0; i < score.values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(score.values[i]);
  }
  return text;
}

// -1 marks a byte that is no hex digit, which Unescape checks before decoding.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// CR, LF and the backslash get their own escapes; any other byte below 32 or from 127 up becomes
// \x with two upper-case digits (a tab is \x09). The backslash is doubled so that Unescape gives
// back the bytes.
std::string Escape(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\r') out += "\\r";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\\') out += "\\\\";
    else if (byte < 32 || byte >= 127) {
      // "\xHH" and its terminating zero need 5 of the 8 bytes.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out += buffer;
    } else out += ch;
  }
  return out;
}

std::string EscapeField(const std::string& text) {
  // Script words are separated by blanks and '#' starts a comment.
  std::string out;
  // Escaping first means the backslashes added here cannot be escaped again.
  for (char ch : Escape(text)) {
    if (ch == ' ') out += "\\s";
    else if (ch == '#') out += "\\x23";
    else out += ch;
  }
  return out;
}

// A backslash at the very end is kept as it is. \x takes exactly two hex digits, otherwise the x
// itself is kept ("\xZ1" gives "xZ1"); any other escaped byte stands for itself, so "\\" gives "\"
// and "\q" gives "q".
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == 's') out += ' ';
    else if (next == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      // Two hex digits make one byte: "\x23" gives '#'.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else out += next;
  }
  return out;
}

// The second pack is marked /1, as in the script's card names.
std::string CardText(const Card& card) { return CardShortName(card.code) + (card.deck == 1 ? "/1" : ""); }

std::string ScriptHost::NextAnswer() {
  // An empty queue gives "", which NextAnswerIsYes counts as yes and InputBox replaces with the
  // proposal.
  if (answers_.empty()) return "";
  std::string answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// Questions nobody answered in the script are answered Yes.
bool ScriptHost::NextAnswerIsYes() { return NextAnswer() != "no"; }

void ScriptHost::AnimateCard(const Card& card, int fromX, int fromY, int toX, int toY, bool blink) {
  out_ << "fly " << CardText(card) << ' ' << fromX << ',' << fromY << " -> " << toX << ',' << toY
       << (blink ? " blink" : "") << '\n';
}

void ScriptHost::PauseMs(int ms) { out_ << "pause " << ms << '\n'; }

// The size is printed as WIDTHxHEIGHT, although height comes before width among the parameters.
void ScriptHost::RepaintRect(int x, int y, int height, int width) {
  out_ << "repaint " << x << ',' << y << ' ' << width << 'x' << height << '\n';
}

void ScriptHost::RepaintTable() { out_ << "repaint table\n"; }

void ScriptHost::SetBusy(bool busy) { out_ << "busy " << (busy ? "on" : "off") << '\n'; }

void ScriptHost::ShowPhase(int phase, const GameState& state) {
  out_ << "phase " << phase << ' ' << PhaseText(state, static_cast<Phase>(phase)) << '\n';
}

void ScriptHost::ShowStatusError(int index, const std::string& text) {
  out_ << "status-error " << index << ' ' << text << '\n';
}

void ScriptHost::SetRulesHint(const std::string& hint) { out_ << "hint " << hint << '\n'; }

void ScriptHost::EnableUndo(bool enabled) { out_ << "undo-items " << (enabled ? "enabled" : "disabled") << '\n'; }

void ScriptHost::ShowEndHand(bool visible, bool enabled) {
  out_ << "end-hand-button " << (visible ? "shown" : "hidden") << ' ' << (enabled ? "enabled" : "disabled") << '\n';
}

Answer ScriptHost::MessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
  out_ << "message " << KindWord(kind) << ' ' << Escape(text);
  // A box with only OK takes no answer from the queue.
  if (buttons == Buttons::Ok) {
    out_ << '\n';
    return Answer::Ok;
  }
  // Any answer but "no" is yes, an empty queue included.
  const bool yes = NextAnswerIsYes();
  out_ << " -> " << (yes ? "yes" : "no") << '\n';
  return yes ? Answer::Yes : Answer::No;
}

std::string ScriptHost::InputBox(const std::string& title, const std::string& prompt, const std::string& proposal) {
  std::string answer = NextAnswer();
  // Nothing queued, or an empty answer, accepts the proposal.
  if (answer.empty()) answer = proposal;
  out_ << "input " << Escape(title) << " | " << Escape(prompt) << " [" << Escape(proposal) << "] -> "
       << Escape(answer) << '\n';
  return answer;
}

void ScriptHost::ShowWhoseTurn(const std::string& text) { out_ << "whose-turn " << text << '\n'; }

void ScriptHost::ShowScoring(const HandResultView& view) {
  // play-until hand-over waits for this count to rise.
  ++handsScored_;
  const int human = view.human[HandScore::kTotal];
  const int opponent = view.opponent[HandScore::kTotal];
  out_ << "scoring player=" << human << " " << view.opponentCaption << ' ' << opponent
       << " difference=" << human - opponent << " details player=" << Breakdown(view.human) << ' '
       << view.opponentColumn << '=' << Breakdown(view.opponent) << '\n';
}

bool ScriptHost::ShowGameOver(const GameOverView& view) {
  // play-until game-over waits for this count; the question asked next takes an answer from the
  // queue.
  ++gamesOver_;
  const bool yes = NextAnswerIsYes();
  out_ << "game-over " << view.verdict << " | player " << view.humanTotal << ", " << view.opponentCaption << ' '
       << view.opponentTotal << ", difference " << view.difference << " -> " << (yes ? "yes" : "no") << '\n';
  return yes;
}

void ScriptHost::QuitAfterGame() {
  out_ << "quit\n";
  // The flag ends RunUntil with Quit, which ends the script with status 0.
  quitRequested_ = true;
}

void ScriptHost::PlaySoundEvent(Sound sound) { out_ << "sound " << static_cast<int>(sound) << '\n'; }

void ScriptHost::SendGameCommand(PeerToken token, const std::string& payload) {
  out_ << "send " << TokenWord(token);
  size_t start = 0;
  // The payload is cut at each 0xFE byte and each field printed as a script word, so "a\xFEb c"
  // prints "send TOKEN a b\sc". An empty payload prints the token alone; a trailing separator adds
  // one empty field.
  while (start <= payload.size() && !payload.empty()) {
    const size_t end = payload.find('\xFE', start);
    out_ << ' ' << EscapeField(payload.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  out_ << '\n';
  // The command goes to the network after its line is printed.
  if (network_) network_->SendGameCommand(token, payload);
}

void ScriptHost::SavedGameLoaded(const std::string& file) {
  if (network_) network_->SavedGameLoaded(file);
}

void ScriptHost::DeferCommands() {
  if (network_) network_->DeferCommands();
}

void ScriptHost::PostProcessCommands() {
  if (network_) network_->PostProcessCommands();
}

void ScriptHost::RecordHandScore(int difference, RecordsContext& records) {
  out_ << "record hand " << difference << ' ' << records.playerName << '\n';
}

void ScriptHost::RecordMatchScore(int difference, RecordsContext& records) {
  out_ << "record match " << difference << ' ' << records.playerName << '\n';
}

void ScriptHost::CountGameResult(int humanTotal, int opponentTotal) {
  // Equal totals count as a loss here, since a win needs the higher total.
  out_ << "record " << (humanTotal > opponentTotal ? "win" : "loss") << '\n';
}

void ScriptHost::AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                                 const std::string& opponent) {
  out_ << "record history " << player << ' ' << playerTotal << " - " << opponent << ' ' << opponentTotal << '\n';
}

void ScriptHost::ShowHighScores(int level, int kind, int place) {
  // Kind 0 is printed as hand, any other value as match.
  out_ << "high-scores level " << level << (kind == 0 ? " hand" : " match") << " place " << place << '\n';
}

}  // namespace meldora
