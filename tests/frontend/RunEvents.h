// Runs the calling thread's events until a condition holds, for tests of
// code that reaches its results through the event loop.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace frontend_testing {

// The bound turns a run that never gets there into a failure instead of a
// hang.
inline bool RunEventsUntil(const std::function<bool()>& done) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace frontend_testing
