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

LineLog::int_type LineLog::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  Keep(traits_type::to_char_type(c));
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize LineLog::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) Keep(s[i]);
  return target_->sputn(s, n);
}

}  // namespace meldora
