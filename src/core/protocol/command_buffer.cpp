/*
 * Frames peer commands with 0xFE and 0xFF bytes, queues received text until a whole command is in
 * it, and splits a command back into fields. Every change to the buffer's text takes Lock first
 * and sets incomingFree again after, and CommandReader works on a view, so the text it reads must
 * outlive it.
 */
#include "core/protocol/command_buffer.h"

#include <algorithm>
#include <cctype>

#include "core/rules/game.h"

namespace meldora {

namespace {

constexpr char kFieldEnd = '\xFE';
constexpr char kCommandEnd = '\xFF';

// The cast to unsigned char keeps bytes from 0x80 up, the 0xFE and 0xFF markers among them, from
// counting as control bytes.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string BuildCommand(PeerToken token, const std::string& payload) {
  return std::string(TokenWord(token)) + kFieldEnd + payload + kCommandEnd;
}

// On one thread nobody holds the buffer while the loop runs, so the wait ends
// at once; it guards a handler entered again from a waiting loop.
void CommandBuffer::Lock() {
  while (!incomingFree) loop_.ProcessEvents();
  incomingFree = false;
}

void CommandBuffer::Append(std::string_view command) {
  Lock();
  text_ += command;
  incomingFree = true;
}

bool CommandBuffer::HoldsCommand() const { return text_.find(kCommandEnd) != std::string::npos; }

std::string CommandBuffer::CutCommand() {
  Lock();
  const size_t end = text_.find(kCommandEnd);
  // Without a 0xFF the cut is empty and nothing is erased, so a partial command waits for the rest
  // of its text; from A 0xFE B 0xFF C the cut is A 0xFE B 0xFF and C stays.
  std::string command = end == std::string::npos ? std::string() : text_.substr(0, end + 1);
  text_.erase(0, command.size());
  incomingFree = true;
  return command;
}

void CommandBuffer::Clear() {
  Lock();
  text_.clear();
  incomingFree = true;
}

bool CommandReader::MoreCommands() {
  if (!rest_.empty() && rest_.front() == kCommandEnd) rest_.remove_prefix(1);
  return !rest_.empty();
}

std::string CommandReader::ReadField() {
  const size_t end = rest_.find_first_of(std::string_view("\xFE\xFF", 2));
  std::string field(rest_.substr(0, end));
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  return field;
}

std::optional<std::vector<std::string>> CommandReader::ReadFields(PeerToken token) {
  std::vector<std::string> fields;
  // A negative count means the receiver reads every field left.
  const int count = PeerFieldCount(token);
  if (count < 0) {
    while (!rest_.empty()) fields.push_back(ReadField());
    return fields;
  }
  for (int i = 0; i < count; ++i) {
    if (rest_.empty()) return std::nullopt;
    fields.push_back(ReadField());
  }
  return fields;
}

std::string CommandText(std::string_view message) {
  std::string_view text = message.substr(0, message.find('\r'));
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool SameNickname(std::string_view a, std::string_view b) {
  // The four-iterator std::equal is false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace meldora
