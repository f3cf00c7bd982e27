#pragma once

#include <functional>

namespace meldora {

// The owner's event loop as the network play uses it: calls are posted to
// run later from the loop, never inline, and a caller that must wait lets the
// loop run meanwhile.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void Post(std::function<void()> call) = 0;
  // Runs what is pending now, without waiting.
  virtual void ProcessEvents() = 0;
  // Runs what is pending, waiting up to ms for something to arrive.
  virtual void WaitForEvents(int ms) = 0;
};

}  // namespace meldora
