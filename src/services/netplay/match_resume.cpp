/*
 * Writes and reads a ledger file beside a lost match's saved game, carries its counts in a resumed
 * "LOADGAME" envelope, and decides on the receiving side which table holds and which commands go
 * again. LedgerText and LedgerFromText turn a record into line-based text and back, tied to the
 * saved game by a fingerprint of its text. WriteLedgerBeside and ReadLedgerBeside read the saved
 * game from disk first, so the fingerprint matches the file as it now is. AddResume and ResumeFrom
 * move only the counts through the envelope, and PlanResume compares them with our own ledger.
 */
#include "services/netplay/match_resume.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "core/rules/game.h"
#include "core/util/atomic_file.h"

namespace meldora {

namespace {

constexpr const char* kLedgerMagic = "MeldoraLedger";
constexpr int kLedgerVersion = 1;
constexpr const char* kLedgerExtension = ".ledger";
// The 4 MiB (4 << 20 = 4194304 bytes) cap applies to both the saved game and the ledger when
// ReadText loads them.
constexpr size_t kLargestLedger = 4 << 20;
// Written in place of an empty peer stream, so the word-by-word reader still finds a word there;
// "-" fails IsStream, so it can never be mistaken for a real stream.
constexpr const char* kNoStream = "-";
// More than both packs meld together: no count of points before a turn is larger.
constexpr std::uint32_t kMeldPointsLimit = 10000;

// The envelope fields of a resumed "LOADGAME".
constexpr const char* kResumeStream = "resumestream";
// AddResume leaves kResumePeer out when the ledger names no peer stream.
constexpr const char* kResumeSent = "resumesent";
constexpr const char* kResumeMove = "resumemove";
constexpr const char* kResumePeer = "resumepeer";
constexpr const char* kResumeReceived = "resumereceived";
constexpr const char* kResumeHumanPoints = "resumehuman";
constexpr const char* kResumeOpponentPoints = "resumeopponent";

// Ties a ledger to the saved game it was written with (FNV-1a): not a
// defence against anyone, only against a ledger left beside another game.
std::string Fingerprint(const std::string& text) {
  // 64-bit FNV-1a offset basis and prime; each byte is folded in as unsigned, so bytes of 128 or
  // more hash the same on every platform.
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // to_chars writes no leading zeros, so the result is padded to 16 digits; for example, a hash of
  // 0xabc becomes thirteen zeros and then "abc".
  char digits[17];
  const auto [end, error] = std::to_chars(digits, digits + 16, hash, 16);
  return std::string(16 - static_cast<size_t>(end - digits), '0') + std::string(digits, end);
}

// Lowercase, high nibble first: byte 0xFE becomes "fe". This keeps a command text, separators and
// blanks included, in one whitespace-free word of the ledger.
std::string Hex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// Rejects an odd length and any pair that is not two hex digits; empty input gives empty bytes.
std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// A stream name has 1 to 64 characters, all digits or lowercase letters.
bool IsStream(const std::string& text) {
  return !text.empty() && text.size() <= 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Appends to text. It fails on a missing file, on growing past limit, or on a read error. The
// gcount test keeps the final partial block.
bool ReadText(const std::string& file, std::string& text, size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > limit) return false;
  }
  return in.eof() && !in.bad();
}

// The token word runs up to the first 0xFE or 0xFF separator, or is the whole text when there is
// none.
PeerToken TokenOf(const std::string& text) { return TokenFromWord(text.substr(0, text.find_first_of("\xFE\xFF"))); }

// The handshake and the rules belong to the match they were sent in: a new
// match has made its own.
bool BelongsToItsMatch(PeerToken token) { return token == PeerToken::PlayerId || token == PeerToken::Rules; }

}  // namespace

std::string LedgerFileBeside(const std::string& savedGame) { return savedGame + kLedgerExtension; }

// Each unconfirmed command follows the fixed lines; for example, confirmed 3 and sent 5 leave
// commands 4 and 5.
std::string LedgerText(const LedgerRecord& r, const std::string& savedText) {
  std::ostringstream out;
  out << kLedgerMagic << ' ' << kLedgerVersion << '\n'
      << "game " << Fingerprint(savedText) << '\n'
      << "stream " << r.stream << " sent " << r.sent << " confirmed " << r.confirmed << " move " << r.lastMove << '\n'
      << "peer " << (r.peerStream.empty() ? kNoStream : r.peerStream) << " received " << r.received << '\n'
      << "turn " << r.humanPointsBeforeTurn << ' ' << r.opponentPointsBeforeTurn << '\n';
  for (const SentCommand& c : r.unconfirmed) out << "command " << c.number << ' ' << Hex(c.text) << '\n';
  return out.str();
}

std::optional<LedgerRecord> LedgerFromText(const std::string& text, const std::string& savedText) {
  std::istringstream in(text);
  std::string magic, word[8], fingerprint;
  int version = 0;
  LedgerRecord r;
  // Fields are read by >>, so only word order is checked, not line breaks.
  if (!(in >> magic >> version) || magic != kLedgerMagic || version != kLedgerVersion) return std::nullopt;
  if (!(in >> word[0] >> fingerprint) || word[0] != "game" || fingerprint != Fingerprint(savedText)) return std::nullopt;
  if (!(in >> word[0] >> r.stream >> word[1] >> r.sent >> word[2] >> r.confirmed >> word[3] >> r.lastMove) ||
      word[0] != "stream" || word[1] != "sent" || word[2] != "confirmed" || word[3] != "move" || !IsStream(r.stream))
    return std::nullopt;
  if (!(in >> word[0] >> r.peerStream >> word[1] >> r.received) || word[0] != "peer" || word[1] != "received")
    return std::nullopt;
  if (!(in >> word[0] >> r.humanPointsBeforeTurn >> r.opponentPointsBeforeTurn) || word[0] != "turn" ||
      r.humanPointsBeforeTurn < 0 || r.opponentPointsBeforeTurn < 0)
    return std::nullopt;
  if (r.peerStream == kNoStream) r.peerStream.clear();
  else if (!IsStream(r.peerStream)) return std::nullopt;
  // Neither the confirmed count nor the last move can exceed what was sent.
  if (r.confirmed > r.sent || r.lastMove > r.sent) return std::nullopt;
  // The command lines must number confirmed+1 through sent with no gap or repeat. The check after
  // the loop rejects a missing tail: confirmed 3 and sent 5 need exactly 4 and 5.
  std::uint32_t expected = r.confirmed + 1;
  for (std::string command; in >> command;) {
    SentCommand c;
    std::string hex;
    if (command != "command" || !(in >> c.number >> hex) || c.number != expected++) return std::nullopt;
    const std::optional<std::string> bytes = FromHex(hex);
    if (!bytes) return std::nullopt;
    c.text = *bytes;
    r.unconfirmed.push_back(std::move(c));
  }
  if (expected != r.sent + 1) return std::nullopt;
  return r;
}

std::optional<std::string> WriteLedgerBeside(const std::string& savedGame, const LedgerRecord& record) {
  std::string savedText;
  // The fingerprint is taken from the text read back, not from memory, so it matches what
  // ReadLedgerBeside will later see.
  if (!ReadText(savedGame, savedText, kLargestLedger)) return "the saved game cannot be read back";
  return ReplaceFile(LedgerFileBeside(savedGame), LedgerText(record, savedText));
}

std::optional<LedgerRecord> ReadLedgerBeside(const std::string& savedGame, std::string* savedText) {
  std::string game, ledger;
  if (!ReadText(savedGame, game, kLargestLedger) || !ReadText(LedgerFileBeside(savedGame), ledger, kLargestLedger))
    return std::nullopt;
  std::optional<LedgerRecord> record = LedgerFromText(ledger, game);
  // savedText is filled only when a ledger that belongs to the game was found.
  if (record && savedText) *savedText = std::move(game);
  return record;
}

// The confirmed count and the unconfirmed texts stay out of the envelope; only the peer needs
// them, from its own ledger.
void AddResume(Envelope& envelope, const LedgerRecord& loaded) {
  envelope[kResumeStream] = loaded.stream;
  envelope[kResumeSent] = std::to_string(loaded.sent);
  envelope[kResumeMove] = std::to_string(loaded.lastMove);
  if (!loaded.peerStream.empty()) envelope[kResumePeer] = loaded.peerStream;
  envelope[kResumeReceived] = std::to_string(loaded.received);
  envelope[kResumeHumanPoints] = std::to_string(loaded.humanPointsBeforeTurn);
  envelope[kResumeOpponentPoints] = std::to_string(loaded.opponentPointsBeforeTurn);
}

std::optional<LedgerRecord> ResumeFrom(const Envelope& envelope) {
  LedgerRecord r;
  r.stream = EnvelopeText(envelope, kResumeStream);
  r.peerStream = EnvelopeText(envelope, kResumePeer);
  const std::optional<std::uint32_t> sent = EnvelopeNumber(envelope, kResumeSent);
  const std::optional<std::uint32_t> move = EnvelopeNumber(envelope, kResumeMove);
  const std::optional<std::uint32_t> received = EnvelopeNumber(envelope, kResumeReceived);
  const std::optional<std::uint32_t> humanPoints = EnvelopeNumber(envelope, kResumeHumanPoints);
  const std::optional<std::uint32_t> opponentPoints = EnvelopeNumber(envelope, kResumeOpponentPoints);
  // The points cap keeps the cast to int below from going negative.
  if (!IsStream(r.stream) || (!r.peerStream.empty() && !IsStream(r.peerStream)) || !sent || !move || !received ||
      *move > *sent || !humanPoints || !opponentPoints || *humanPoints > kMeldPointsLimit ||
      *opponentPoints > kMeldPointsLimit)
    return std::nullopt;
  r.sent = *sent;
  r.lastMove = *move;
  r.received = *received;
  r.humanPointsBeforeTurn = static_cast<int>(*humanPoints);
  r.opponentPointsBeforeTurn = static_cast<int>(*opponentPoints);
  return r;
}

void RestorePointsBeforeTurn(GameState& s, const LedgerRecord& record, bool peers) {
  // With peers set, the seats swap: the peer's own points are our opponent's.
  s.humanPointsBeforeTurn = peers ? record.opponentPointsBeforeTurn : record.humanPointsBeforeTurn;
  s.opponentPointsBeforeTurn = peers ? record.humanPointsBeforeTurn : record.opponentPointsBeforeTurn;
}

ResumePlan PlanResume(const std::optional<LedgerRecord>& loaded, const std::optional<LedgerRecord>& own) {
  // An empty plan lets the peer's table hold and resends nothing.
  if (!loaded || !own || own->stream.empty()) return {};
  // Each save names the other side's stream once a command of it arrived;
  // one of them must, and neither may name another.
  const bool theyKnowUs = loaded->peerStream == own->stream;
  // Example: loaded peerStream "b" and own stream "b" make theyKnowUs. A save naming some third
  // stream rejects the pair as different matches.
  const bool weKnowThem = own->peerStream == loaded->stream;
  if (!(theyKnowUs || weKnowThem) || (!theyKnowUs && !loaded->peerStream.empty()) ||
      (!weKnowThem && !own->peerStream.empty()))
    return {};
  // How many of our commands the loaded save holds; none if it never named our stream.
  const std::uint32_t theyHave = theyKnowUs ? loaded->received : 0;
  const std::uint32_t weHave = weKnowThem ? own->received : 0;
  // The peer already has all we sent.
  if (theyHave >= own->sent) return {};
  // What they lack of ours must still be here to go again.
  if (theyHave < own->confirmed) return {};
  std::vector<SentCommand> lacking;
  for (const SentCommand& c : own->unconfirmed)
    if (c.number > theyHave && !BelongsToItsMatch(TokenOf(c.text))) lacking.push_back(c);
  const bool lackingMoves =
      std::any_of(lacking.begin(), lacking.end(), [](const SentCommand& c) { return ChangesTable(TokenOf(c.text)); });
  ResumePlan plan;
  // Turns alternate, so only one side can be ahead in moves; where the peer
  // is (or neither is), its table holds, and only our chat lines go again.
  plan.loadOwnGame = lackingMoves && loaded->lastMove <= weHave;
  for (const SentCommand& c : lacking)
    if (plan.loadOwnGame || !ChangesTable(TokenOf(c.text))) plan.resend.push_back(c.text);
  return plan;
}

}  // namespace meldora
