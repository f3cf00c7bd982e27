#pragma once

#include <string>
#include <vector>

namespace meldora::testing_support {

// The text looked for is held only XOR this byte, so that a test that looks
// for the password keeps no copy of it to be found.
constexpr unsigned char kPasswordMask = 0x5A;
// A copy this long is a copy: a buffer that grew while the text was written holds its beginning.
constexpr size_t kLookedForLength = 20;

// The beginning of the password of `secret` on `domain` (HMAC-SHA-256 of
// "Meldora game server " + domain, in lower-case hex), masked.
std::vector<unsigned char> MaskedServerPassword(const std::string& secret, const std::string& domain);

// Whether `text` holds the masked text.
bool HoldsMasked(const std::string& text, const std::vector<unsigned char>& masked);

}  // namespace meldora::testing_support
