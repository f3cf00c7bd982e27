#pragma once

#include <cstdint>
#include <memory>

namespace meldora {

// The one source of randomness of a game. Seeded from the clock in the app and
// from --seed in the driver, so a seed and a script reproduce a game exactly.
// Tests derive from it to dictate the draws.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  virtual ~Random() = default;
  Random(const Random&) = default;
  Random& operator=(const Random&) = default;

  void Seed(std::uint64_t seed);
  // A uniform integer in 0 .. n-1; 0 when n <= 0.
  virtual int Below(int n);
  // A uniform real in [0, 1).
  virtual double Real();
  // A generator that goes on to draw the numbers this one would draw, for a
  // trial that must not use up the game's own.
  virtual std::unique_ptr<Random> Copy() const { return std::make_unique<Random>(*this); }

 private:
  std::uint64_t Next();
  std::uint64_t state_[4]{};
};

}  // namespace meldora
