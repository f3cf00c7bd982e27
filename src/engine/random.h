#pragma once

#include <cstdint>

namespace meldora {

// The one source of randomness of a game. Seeded from the clock in the app and
// from --seed in the driver, so a seed and a script reproduce a game exactly.
// Tests derive from it to dictate the draws.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  virtual ~Random() = default;

  void Seed(std::uint64_t seed);
  // A uniform integer in 0 .. n-1; 0 when n <= 0.
  virtual int Below(int n);
  // A uniform real in [0, 1).
  virtual double Real();

 private:
  std::uint64_t Next();
  std::uint64_t state_[4]{};
};

}  // namespace meldora
