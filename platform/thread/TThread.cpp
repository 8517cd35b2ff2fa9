#include "TThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "system/Trace.h"

namespace vcl {

namespace {

// One lock and one condition for every thread of the process: workers wait
// on it for their synchronized calls, the main thread for new calls or for
// a worker's end.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable& Changed() {
  static std::condition_variable changed;
  return changed;
}

struct SyncRequest {
  const std::function<void()>* call;
  std::exception_ptr error;
  bool done = false;
};

std::deque<SyncRequest*>& Pending() {
  static std::deque<SyncRequest*> pending;
  return pending;
}

// How many holds keep the synchronized calls waiting.
std::atomic<int> synchronizeHolds{0};

// The thread that loaded the library is the main thread until told otherwise.
std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

// Every event loop of the main thread, however deeply nested, serves the
// synchronized calls each time it wakes up and before it sleeps.  A posted
// event per call would not do: a loop nested inside the delivery of a
// posted event (a modal box opened from a queued call, say) is not given
// the events that were queued behind that one before its delivery began,
// so the worker would wait until something else happened to be posted.
void ServeFromTheEventLoop() {
  QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
  if (dispatcher == nullptr) return;
  const auto serve = [] { TThread::CheckSynchronize(); };
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, serve, Qt::DirectConnection);
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, serve,
                   Qt::DirectConnection);
}
// Each application makes a dispatcher of its own, which takes its
// connections with it when it goes.
Q_COREAPP_STARTUP_FUNCTION(ServeFromTheEventLoop)

void WakeMainEventLoop() {
  if (QCoreApplication::instance() == nullptr) return;
  if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher()) dispatcher->wakeUp();
}

QThread::Priority ToQt(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return QThread::IdlePriority;
    case TThreadPriority::tpLowest: return QThread::LowestPriority;
    case TThreadPriority::tpLower: return QThread::LowPriority;
    case TThreadPriority::tpNormal: return QThread::NormalPriority;
    case TThreadPriority::tpHigher: return QThread::HighPriority;
    case TThreadPriority::tpHighest: return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical: return QThread::TimeCriticalPriority;
  }
  return QThread::NormalPriority;
}

}  // namespace

struct TThread::Impl {
  std::unique_ptr<QThread> thread;
  std::atomic<TThreadPriority> priority{TThreadPriority::tpNormal};
  std::exception_ptr fatal;
  bool started = false;   // guarded by Lock()
  bool finished = false;  // guarded by Lock()
};

TThread::TThread(bool createSuspended) : impl_(std::make_unique<Impl>()) {
  impl_->thread.reset(QThread::create([this] {
    try {
      Execute();
    } catch (...) {
      impl_->fatal = std::current_exception();
    }
    if (OnTerminate) {
      try {
        Synchronize([this] { OnTerminate(*this); });
      } catch (...) {
        // The thread's own failure stays the one reported.
        if (impl_->fatal) win::TraceDroppedError("TThread: OnTerminate");
        if (!impl_->fatal) impl_->fatal = std::current_exception();
      }
    }
    {
      std::lock_guard guard(Lock());
      impl_->finished = true;
    }
    Changed().notify_all();
  }));
  if (!createSuspended) Resume();
}

TThread::~TThread() {
  bool running = false;
  {
    std::lock_guard guard(Lock());
    running = impl_->started && !impl_->finished;
  }
  if (running) {
    Terminate();
    WaitFor();
  }
  if (impl_->started) impl_->thread->wait();
}

void TThread::Resume() {
  {
    std::lock_guard guard(Lock());
    if (impl_->started) return;
    impl_->started = true;
  }
  impl_->thread->start(ToQt(impl_->priority.load()));
}

bool TThread::Finished() const {
  std::lock_guard guard(Lock());
  return impl_->finished;
}

std::int32_t TThread::WaitFor() {
  {
    std::lock_guard guard(Lock());
    if (!impl_->started) return ReturnValue;
  }
  const bool serveCalls = IsMainThread();
  for (;;) {
    if (serveCalls) CheckSynchronize();
    std::unique_lock guard(Lock());
    if (impl_->finished) break;
    if (serveCalls && !Pending().empty() && synchronizeHolds.load() == 0) continue;
    // The timeout only guards against a wake-up lost to a caller that is
    // not one of ours; every change of state notifies.
    Changed().wait_for(guard, std::chrono::milliseconds(100));
  }
  impl_->thread->wait();
  return ReturnValue;
}

TThreadPriority TThread::Priority() const { return impl_->priority.load(); }

void TThread::SetPriority(TThreadPriority priority) {
  impl_->priority.store(priority);
  if (impl_->thread->isRunning()) impl_->thread->setPriority(ToQt(priority));
}

std::exception_ptr TThread::FatalException() const { return impl_->fatal; }

void TThread::Synchronize(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  SyncRequest request{&call, nullptr, false};
  {
    std::lock_guard guard(Lock());
    Pending().push_back(&request);
  }
  Changed().notify_all();
  WakeMainEventLoop();
  {
    std::unique_lock guard(Lock());
    Changed().wait(guard, [&request] { return request.done; });
  }
  if (request.error) std::rethrow_exception(request.error);
}

bool TThread::CheckSynchronize() {
  if (!IsMainThread() || synchronizeHolds.load() > 0) return false;
  bool ranAny = false;
  for (;;) {
    SyncRequest* request = nullptr;
    {
      std::lock_guard guard(Lock());
      if (Pending().empty()) break;
      request = Pending().front();
      Pending().pop_front();
    }
    try {
      (*request->call)();
    } catch (...) {
      request->error = std::current_exception();
    }
    {
      std::lock_guard guard(Lock());
      request->done = true;
    }
    Changed().notify_all();
    ranAny = true;
  }
  return ranAny;
}

bool TThread::IsMainThread() { return std::this_thread::get_id() == mainThread.load(); }

void TThread::SetMainThread() { mainThread.store(std::this_thread::get_id()); }

TSynchronizeHold::TSynchronizeHold() { synchronizeHolds.fetch_add(1); }

TSynchronizeHold::~TSynchronizeHold() {
  // The calls that came meanwhile found the event loop's wake-up refused.
  if (synchronizeHolds.fetch_sub(1) == 1) WakeMainEventLoop();
}

}  // namespace vcl
