#include "line_log.h"

namespace meldora {

void LineLog::Keep(char c) {
  if (c != '\n') {
    partial_ += c;
    return;
  }
  lines_.push_back(std::move(partial_));
  partial_.clear();
}

// Every line goes out whole as soon as it ends, so that a reader sees it at
// once and a driver that is killed leaves its output up to its last line.
LineLog::int_type LineLog::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  Keep(ch);
  const int_type put = target_->sputc(ch);
  if (ch == '\n') target_->pubsync();
  return put;
}

std::streamsize LineLog::xsputn(const char* s, std::streamsize n) {
  bool lineEnded = false;
  for (std::streamsize i = 0; i < n; ++i) {
    Keep(s[i]);
    lineEnded = lineEnded || s[i] == '\n';
  }
  const std::streamsize put = target_->sputn(s, n);
  if (lineEnded) target_->pubsync();
  return put;
}

}  // namespace meldora
