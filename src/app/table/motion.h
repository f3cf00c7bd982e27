#pragma once

#include <cmath>

namespace meldora {

// Steps of a card flight: 100 / (speed + 1), halves to even, so speed 10
// flies in 9 steps and speed 0 in 100.
inline int FlightSteps(int cardSpeed) { return static_cast<int>(std::nearbyint(100.0 / (cardSpeed + 1))); }

// One step of a flight is shown this long: a whole flight takes 90 ms at the
// fastest speed and one second at the slowest.
inline constexpr int kFlightFrameMs = 10;
inline constexpr int kBlinkMs = 400;

// The one-shot timers of the main window.
inline constexpr int kSplashMs = 2000;     // how long the splash shows
inline constexpr int kWhoseTurnMs = 1500;  // how long the whose-turn window shows

}  // namespace meldora
