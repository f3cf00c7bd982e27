#pragma once

#include <QObject>

#include "core/protocol/event_loop.h"

namespace meldora {

// The Qt event loop of the thread that made it: posted calls are queued
// calls on that thread.
class QtEventLoop : public EventLoop {
 public:
  void Post(std::function<void()> call) override;
  void ProcessEvents() override;
  void WaitForEvents(int ms) override;

 private:
  QObject context_;
};

}  // namespace meldora
