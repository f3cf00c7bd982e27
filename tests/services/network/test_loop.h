#pragma once

#include <deque>
#include <functional>

#include "core/protocol/event_loop.h"

namespace meldora::testing {

// An event loop without Qt: posted calls run in order when the test lets
// the loop run. Several clients of one fake server share it, as processes
// share the wire.
class TestLoop : public EventLoop {
 public:
  void Post(std::function<void()> call) override { queue_.push_back(std::move(call)); }
  void ProcessEvents() override { RunPending(); }
  void WaitForEvents(int) override { RunOne(); }

  bool RunOne() {
    if (queue_.empty()) return false;
    std::function<void()> call = std::move(queue_.front());
    queue_.pop_front();
    call();
    return true;
  }
  // Runs the calls posted so far, not those they post.
  void RunPending() {
    for (size_t n = queue_.size(); n > 0 && RunOne(); --n) {
    }
  }
  // Runs until nothing is left (bounded, so a loop of posts cannot hang a test).
  int RunUntilIdle(int limit = 1000000) {
    int ran = 0;
    while (ran < limit && RunOne()) ++ran;
    return ran;
  }
  bool Idle() const { return queue_.empty(); }

 private:
  std::deque<std::function<void()>> queue_;
};

}  // namespace meldora::testing
