/*
 * Numbers the commands sent to the peer within a randomly named stream and keeps each until the
 * peer confirms it, and tracks the numbers arriving from the peer so a repeated text is dropped
 * and the received count moves only once a text's commands are applied. EnvelopeArrived must come
 * before the TextArrived of its text, and Applied is called once per applied command, in order.
 */
#include "core/protocol/command_ledger.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "core/rules/game.h"

namespace meldora {

namespace {

// The envelope's fields: our stream and the command's number in it, and how
// many commands of the peer's stream `of` we have applied.
constexpr const char* kStream = "stream";
constexpr const char* kNumber = "n";
constexpr const char* kConfirmed = "ack";
constexpr const char* kOf = "of";

// A stream nobody else has used: a lost match's save must not be taken for
// another match's, also between two runs with the same seed.
std::string NewStream() {
  std::random_device device;
  std::uniform_int_distribution<std::uint64_t> pick;
  // Two random_device draws seed the generator, which draws one 64-bit value; its 16 hex digits
  // are written lowest first.
  std::mt19937_64 mix((static_cast<std::uint64_t>(device()) << 32) ^ device());
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t value = pick(mix);
  std::string stream;
  for (int i = 0; i < 16; ++i, value >>= 4) stream += kHex[value & 0xF];
  return stream;
}

}  // namespace

bool ChangesTable(PeerToken token) {
  switch (token) {
    case PeerToken::Ok:
    case PeerToken::SendAgain:
    case PeerToken::Quit:
    case PeerToken::Chat:
    case PeerToken::PlayerId:
    case PeerToken::Rules:
    case PeerToken::Unknown:
      return false;
    // Any token not listed, new ones included, counts as changing the table.
    default:
      return true;
  }
}

std::optional<std::uint32_t> EnvelopeNumber(const Envelope& envelope, const std::string& name) {
  const std::string text = EnvelopeText(envelope, name);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty, signed or non-numeric text, trailing characters and values beyond 32 bits give nothing:
  // 12x is refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string EnvelopeText(const Envelope& envelope, const std::string& name) {
  const auto found = envelope.find(name);
  return found == envelope.end() ? std::string() : found->second;
}

Envelope EnvelopeOfEvent(const GameServerEvent& event) {
  Envelope envelope;
  const std::string& fields = event.message;
  // Running while start equals the size reads a final empty field; fields without = are skipped
  // and a later repeat of a name wins, so stream=ab n=3 gives two entries.
  for (size_t start = 0; start <= fields.size();) {
    const size_t end = std::min(fields.find(' ', start), fields.size());
    const std::string field = fields.substr(start, end - start);
    if (const size_t eq = field.find('='); eq != std::string::npos) envelope[field.substr(0, eq)] = field.substr(eq + 1);
    start = end + 1;
  }
  return envelope;
}

void CommandLedger::Start() {
  record_ = LedgerRecord{};
  record_.stream = NewStream();
  arrived_.reset();
  highestArrived_ = 0;
  confirmationSent_ = 0;
  pending_.clear();
}

Envelope CommandLedger::Send(PeerToken token, const std::string& text) {
  // Numbering starts at 1, which leaves 0 for a text that came without a number.
  const std::uint32_t number = ++record_.sent;
  if (ChangesTable(token)) record_.lastMove = number;
  record_.unconfirmed.push_back({number, text});
  Envelope envelope = {{kStream, record_.stream}, {kNumber, std::to_string(number)}};
  if (!record_.peerStream.empty()) {
    envelope[kConfirmed] = std::to_string(record_.received);
    envelope[kOf] = record_.peerStream;
    confirmationSent_ = record_.received;
  }
  return envelope;
}

std::optional<Envelope> CommandLedger::DueConfirmation() {
  if (record_.peerStream.empty() || record_.received <= confirmationSent_) return std::nullopt;
  confirmationSent_ = record_.received;
  return Envelope{{kStream, record_.stream},
                  {kConfirmed, std::to_string(record_.received)},
                  {kOf, record_.peerStream}};
}

void CommandLedger::EnvelopeArrived(const Envelope& envelope) {
  const std::string stream = EnvelopeText(envelope, kStream);
  if (stream.empty()) return;
  // One stream per side and match: the first the peer numbers in is its own.
  if (record_.peerStream.empty()) record_.peerStream = stream;
  if (stream != record_.peerStream) return;
  if (EnvelopeText(envelope, kOf) == record_.stream) {
    if (const std::optional<std::uint32_t> confirmed = EnvelopeNumber(envelope, kConfirmed)) {
      // The confirmation never goes back nor past what was sent: with 3 confirmed and 5 sent, an
      // ack of 9 gives 5 and an ack of 2 keeps 3.
      record_.confirmed = std::clamp(*confirmed, record_.confirmed, record_.sent);
      std::erase_if(record_.unconfirmed, [this](const SentCommand& c) { return c.number <= record_.confirmed; });
    }
  }
  if (EnvelopeNumber(envelope, kNumber)) arrived_ = envelope;
}

bool CommandLedger::TextArrived(const std::string& text) {
  const Envelope envelope = arrived_.value_or(Envelope{});
  arrived_.reset();
  const std::uint32_t number = EnvelopeNumber(envelope, kNumber).value_or(0);
  if (number != 0) {
    // Unnumbered texts are always queued; a number at or below the highest seen is a repeat, so
    // with 4 seen another 4 is refused.
    if (number <= highestArrived_) return false;
    highestArrived_ = number;
  }
  pending_.push_back({number, static_cast<int>(std::count(text.begin(), text.end(), '\xFF')), envelope});
  return true;
}

const Envelope& CommandLedger::Applying() const {
  static const Envelope kNone;
  for (const Pending& p : pending_)
    if (p.commands > 0) return p.envelope;
  return kNone;
}

void CommandLedger::Applied() {
  // Texts without a 0xFF began the command that has just ended.
  while (!pending_.empty() && pending_.front().commands == 0) {
    record_.received = std::max(record_.received, pending_.front().number);
    pending_.pop_front();
  }
  // The front's count drops once per command, and the received count rises to its number only when
  // it reaches zero: a text of two commands needs two calls.
  if (pending_.empty() || --pending_.front().commands > 0) return;
  record_.received = std::max(record_.received, pending_.front().number);
  pending_.pop_front();
}

void CommandLedger::DropPending() {
  // highestArrived_ and the received count are kept, so texts already seen are still refused.
  arrived_.reset();
  pending_.clear();
}

}  // namespace meldora
