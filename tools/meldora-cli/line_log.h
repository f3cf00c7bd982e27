#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace meldora {

// Passes everything written on to another stream and keeps the lines, so
// that the driver can wait for a line to be printed.
class LineLog : public std::streambuf {
 public:
  explicit LineLog(std::streambuf* target) : target_(target) {}

  const std::vector<std::string>& lines() const { return lines_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override { return target_->pubsync(); }

 private:
  void Keep(char c);

  std::streambuf* target_;
  std::string partial_;
  std::vector<std::string> lines_;
};

}  // namespace meldora
