#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace meldora {

// Lower-case hex digits that nobody can foresee, for names a stranger must
// not take first (a match room, a room nick). They come from the system's
// random source, never from the game's generator, which a seed repeats.
inline std::string UnpredictableToken(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  while (token.size() < digits) {
    for (unsigned int bits = source(), left = 8; left > 0 && token.size() < digits; --left, bits >>= 4)
      token += kHex[bits & 0xF];
  }
  return token;
}

}  // namespace meldora
