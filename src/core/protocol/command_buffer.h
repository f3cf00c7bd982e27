#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/event_loop.h"
#include "core/rules/host.h"

namespace meldora {

// Text commands: the token, 0xFE, the payload fields separated by 0xFE, 0xFF.
std::string BuildCommand(PeerToken token, const std::string& payload);

// The received command texts not yet processed. Handlers can be entered again
// while one of them lets the event loop run, so the text is changed only by
// one of them at a time: incomingFree is false while one does.
class CommandBuffer {
 public:
  explicit CommandBuffer(EventLoop& loop) : loop_(loop) {}

  void Append(std::string_view command);
  bool HoldsCommand() const;
  // The text up to and including the first 0xFF.
  std::string CutCommand();
  void Clear();
  const std::string& text() const { return text_; }

  bool incomingFree = true;

 private:
  void Lock();

  EventLoop& loop_;
  std::string text_;
};

// One received command read field by field; every field, the token first,
// runs to the next 0xFE or 0xFF, which is consumed.
class CommandReader {
 public:
  explicit CommandReader(std::string_view command) : rest_(command) {}
  // Drops a 0xFF that ends the last command read; false when nothing is left.
  bool MoreCommands();
  std::string ReadField();
  // The fields the token's receiver reads; nothing when the command holds
  // fewer (it is then dropped whole).
  std::optional<std::vector<std::string>> ReadFields(PeerToken token);

 private:
  std::string_view rest_;
};

// The command text of a private message: up to its first carriage return,
// blanks and control bytes trimmed from both ends.
std::string CommandText(std::string_view message);

// Nicknames are the server's accounts, which it knows without regard to case.
bool SameNickname(std::string_view a, std::string_view b);

}  // namespace meldora
