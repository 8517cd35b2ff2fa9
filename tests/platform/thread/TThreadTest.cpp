#include "thread/TThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using vcl::TThread;

// A thread whose Execute is a function; created suspended, since a thread
// that ran at once could call Execute before this class is constructed.
class FunctionThread : public TThread {
 public:
  explicit FunctionThread(std::function<void(FunctionThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  ~FunctionThread() override {
    Terminate();
    WaitFor();  // before body_ goes
  }
  void SetReturnValue(std::int32_t value) { ReturnValue = value; }

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(FunctionThread&)> body_;
};

TEST(TThread, SynchronizedCallsRunOnTheMainThreadInOrderWhileItWaits) {
  const std::thread::id mainId = std::this_thread::get_id();
  ASSERT_TRUE(TThread::IsMainThread());
  std::vector<int> order;
  std::vector<std::thread::id> ranOn;
  bool eachCallDoneBeforeTheNext = true;
  FunctionThread worker([&](FunctionThread&) {
    for (int i = 0; i < 50; ++i) {
      TThread::Synchronize([&, i] {
        order.push_back(i);
        ranOn.push_back(std::this_thread::get_id());
      });
      // Synchronize returns only after the call ran.
      if (order.size() != static_cast<std::size_t>(i + 1)) eachCallDoneBeforeTheNext = false;
    }
  });
  worker.Start();
  worker.WaitFor();  // serves the calls; without that both threads would wait forever
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ranOn[static_cast<std::size_t>(i)], mainId);
  }
  EXPECT_TRUE(eachCallDoneBeforeTheNext);
}

TEST(TThread, SynchronizeOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(TThread::CheckSynchronize());  // nothing was queued
}

TEST(TThread, OnTerminateRunsOnTheMainThreadAfterExecute) {
  std::atomic<bool> executeDone{false};
  bool sawExecuteDone = false;
  std::thread::id terminateThread;
  FunctionThread worker([&](FunctionThread& self) {
    self.SetReturnValue(7);
    executeDone = true;
  });
  worker.OnTerminate = [&](TThread& sender) {
    sawExecuteDone = executeDone;
    terminateThread = std::this_thread::get_id();
    EXPECT_EQ(&sender, &worker);
  };
  worker.Start();
  EXPECT_EQ(worker.WaitFor(), 7);
  EXPECT_TRUE(sawExecuteDone);
  EXPECT_EQ(terminateThread, std::this_thread::get_id());
  EXPECT_TRUE(worker.Finished());
}

TEST(TThread, ExceptionOfExecuteIsKept) {
  bool terminated = false;
  FunctionThread worker([](FunctionThread&) { throw std::runtime_error("boom"); });
  worker.OnTerminate = [&](TThread&) { terminated = true; };
  EXPECT_EQ(worker.FatalException(), nullptr);
  worker.Start();
  worker.WaitFor();
  EXPECT_TRUE(terminated);
  ASSERT_NE(worker.FatalException(), nullptr);
  try {
    std::rethrow_exception(worker.FatalException());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "boom");
  }
}

TEST(TThread, ExceptionOfASynchronizedCallReachesTheWorker) {
  std::string caught;
  FunctionThread worker([&](FunctionThread&) {
    try {
      TThread::Synchronize([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(caught, "from the main thread");
  EXPECT_EQ(worker.FatalException(), nullptr);
}

TEST(TThread, TerminateAsksAPollingThreadToStop) {
  std::atomic<bool> started{false};
  FunctionThread worker([&](FunctionThread& self) {
    started = true;
    while (!self.Terminated()) std::this_thread::yield();
    self.SetReturnValue(3);
  });
  EXPECT_FALSE(worker.Terminated());
  worker.Start();
  while (!started) std::this_thread::yield();
  worker.Terminate();
  EXPECT_TRUE(worker.Terminated());
  EXPECT_EQ(worker.WaitFor(), 3);
}

TEST(TThread, SuspendedThreadRunsOnlyWhenResumed) {
  std::atomic<int> runs{0};
  FunctionThread worker([&](FunctionThread&) { ++runs; });
  EXPECT_EQ(worker.WaitFor(), 0);  // never started: nothing to wait for
  EXPECT_FALSE(worker.Finished());
  EXPECT_EQ(runs, 0);
  worker.Resume();
  worker.Resume();  // a second start has no effect
  worker.WaitFor();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(worker.Finished());
}

TEST(TThread, DestroyingARunningThreadStopsIt) {
  std::atomic<bool> started{false};
  std::atomic<bool> left{false};
  {
    FunctionThread worker([&](FunctionThread& self) {
      started = true;
      while (!self.Terminated()) std::this_thread::yield();
      left = true;
    });
    worker.Start();
    while (!started) std::this_thread::yield();
  }
  EXPECT_TRUE(left);
}

TEST(TThread, PriorityIsKept) {
  FunctionThread worker([](FunctionThread&) {});
  EXPECT_EQ(worker.Priority(), vcl::TThreadPriority::tpNormal);
  worker.SetPriority(vcl::TThreadPriority::tpLowest);
  EXPECT_EQ(worker.Priority(), vcl::TThreadPriority::tpLowest);
  worker.Start();
  worker.WaitFor();
}

TEST(TThread, CheckSynchronizeServesOnlyOnTheMainThread) {
  bool answeredElsewhere = true;
  std::thread([&] { answeredElsewhere = TThread::CheckSynchronize(); }).join();
  EXPECT_FALSE(answeredElsewhere);
}

// A QCoreApplication for a test: its event loop is the main thread's.
struct MainEventLoop {
  int argc = 1;
  char name[12] = "TThreadTest";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

TEST(TThread, EventLoopOfTheMainThreadServesSynchronizedCalls) {
  const MainEventLoop application;
  std::vector<int> order;
  FunctionThread worker([&](FunctionThread&) {
    for (int i = 0; i < 10; ++i) TThread::Synchronize([&, i] { order.push_back(i); });
  });
  worker.OnTerminate = [](TThread&) { QCoreApplication::quit(); };
  worker.Start();
  EXPECT_EQ(QCoreApplication::exec(), 0);  // ends only through OnTerminate
  worker.WaitFor();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A modal box opened from a queued call runs its loop inside the delivery
// of that call.  A worker that asked while the main thread was busy, before
// that delivery began, is served there all the same.
TEST(TThread, ALoopNestedInAQueuedCallServesACallAskedBeforeItsDelivery) {
  const MainEventLoop application;
  std::atomic<bool> asking{false};
  bool ran = false;
  QEventLoop* modalLoop = nullptr;
  FunctionThread worker([&](FunctionThread&) {
    asking = true;
    TThread::Synchronize([&] {
      ran = true;
      if (modalLoop != nullptr) modalLoop->quit();
    });
  });
  bool servedByTheQueuedCallsEnd = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        QEventLoop loop;
        modalLoop = &loop;
        // Only a stalled worker lets this end the loop.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!ran) loop.exec();
        modalLoop = nullptr;
        servedByTheQueuedCallsEnd = ran;
      },
      Qt::QueuedConnection);
  worker.Start();
  while (!asking) std::this_thread::yield();
  // The main thread is busy elsewhere while the worker's request comes in.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QCoreApplication::processEvents();
  EXPECT_TRUE(servedByTheQueuedCallsEnd);
  worker.WaitFor();
  EXPECT_TRUE(ran);
}

TEST(TThread, HoldKeepsSynchronizedCallsWaitingUntilItEnds) {
  const MainEventLoop application;
  std::atomic<bool> asked{false};
  std::atomic<bool> ran{false};
  FunctionThread worker([&](FunctionThread&) {
    asked = true;
    TThread::Synchronize([&] { ran = true; });
  });
  {
    vcl::TSynchronizeHold hold;
    worker.Start();
    while (!asked) std::this_thread::yield();
    // The event loop and CheckSynchronize both leave the call waiting.
    for (int pass = 0; pass < 50; ++pass) {
      QCoreApplication::processEvents();
      EXPECT_FALSE(TThread::CheckSynchronize());
    }
    EXPECT_FALSE(ran);
  }
  worker.WaitFor();
  EXPECT_TRUE(ran);
}

}  // namespace
