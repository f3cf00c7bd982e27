#include "core/rules/random.h"

namespace meldora {

namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(std::uint64_t seed) {
  for (std::uint64_t& word : state_) word = SplitMix(seed);
}

// xoshiro256**: small, fast, and the same sequence on every platform.
std::uint64_t Random::Next() {
  const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int Random::Below(int n) {
  if (n <= 0) return 0;
  // Multiply-shift on 32 bits: uniform enough for card games, and needs no loop.
  return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
}

double Random::Real() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

}  // namespace meldora
