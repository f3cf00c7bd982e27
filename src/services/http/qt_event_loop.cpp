#include "services/http/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace meldora {

void QtEventLoop::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

void QtEventLoop::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::WaitForEvents(int ms) {
  // The timer's event ends the wait when nothing else comes.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(ms);
  QEventLoop loop;
  loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace meldora
