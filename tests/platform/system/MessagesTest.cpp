/*
 * Tests a window-message layer whose delivery is driven through Qt event loops. A MessageWindow
 * wraps a procedure and hands out a handle. PostMessage queues a call to that procedure, while
 * SendMessage runs it and returns its result. The fixture builds a QCoreApplication so the test
 * thread has an event loop; EventLoopThread gives a second thread with its own loop on which
 * windows are created, driven and destroyed, and RunEventsUntil pumps the calling thread's loop
 * until a condition holds. The tests cover post order, same-thread and cross-thread sends, sends
 * that call back across threads, errors thrown by a procedure, dead handles, and windows destroyed
 * while messages for them wait.
 */
#include "system/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "system/LastError.h"

namespace {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::MessageWindow;
using win::UINT;
using win::WPARAM;

using Message = std::tuple<UINT, WPARAM, LPARAM>;

// A thread with its own Qt event loop, on which the test creates, drives
// and destroys windows.
class EventLoopThread {
 public:
  // The thread starts before context_ is moved to it, so every call queued on context_ runs in
  // that thread's event loop.
  EventLoopThread() {
    thread_.start();
    context_.moveToThread(&thread_);
  }
  // quit ends the loop and wait blocks until it has returned. Members are destroyed in reverse
  // order, so context_ goes before thread_, and both only after the loop has stopped.
  ~EventLoopThread() {
    thread_.quit();
    thread_.wait();
  }
  EventLoopThread(const EventLoopThread&) = delete;
  EventLoopThread& operator=(const EventLoopThread&) = delete;

  template <class Call>
  void Run(Call call) {
    // BlockingQueuedConnection queues the call in context_'s thread and blocks the caller until it
    // has run, so whatever the lambda captures by reference stays valid. Calling Run from that
    // same thread would deadlock.
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::BlockingQueuedConnection);
  }
  // The id is read inside the thread itself, so it can be compared with std::this_thread::get_id()
  // taken inside a procedure.
  std::thread::id Id() {
    std::thread::id id;
    Run([&id] { id = std::this_thread::get_id(); });
    return id;
  }

 private:
  QThread thread_;
  QObject context_;
};

// Runs the calling thread's event loop until `done` holds; the bound only
// turns a message that never comes into a failure instead of a hang.
template <class Condition>
bool RunEventsUntil(Condition done) {
  QEventLoop loop;
  QTimer poll;
  // The loop is polled every millisecond, because a flag set by another thread does not wake the
  // loop by itself.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  // After 30 seconds the loop quits whatever the condition says; the final check then reports the
  // failure.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  // Checked first, so a condition that already holds returns without entering the loop.
  if (!done()) loop.exec();
  return done();
}

class MessagesTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps referring to argc and argv while it lives, so they are static rather
  // than locals; each test still gets an application of its own.
  static inline int argc = 1;
  static inline char name[] = "messages_test";
  static inline char* argv[] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

// None of the three posts may run the procedure at once. One processEvents then delivers all three
// in the order posted, with wParam and lParam unchanged, the negative lParam included.
TEST_F(MessagesTest, PostedMessagesRunLaterInPostOrder) {
  std::vector<Message> received;
  MessageWindow window([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    received.emplace_back(message, wParam, lParam);
    return 0;
  });
  ASSERT_TRUE(win::PostMessage(window.Handle(), 0x429, 1, 100));
  ASSERT_TRUE(win::PostMessage(window.Handle(), 0x429, 2, -5));
  ASSERT_TRUE(win::PostMessage(window.Handle(), 0x42A, 0x10001, 0));
  EXPECT_TRUE(received.empty()) << "a post must not run the procedure at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(received, (std::vector<Message>{{0x429, 1, 100}, {0x429, 2, -5}, {0x42A, 0x10001, 0}}));
}

TEST_F(MessagesTest, SendOnTheOwnThreadRunsAtOnceAndAnswersTheResult) {
  std::vector<Message> received;
  MessageWindow window([&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    received.emplace_back(message, wParam, lParam);
    return static_cast<LRESULT>(wParam) * 10 + lParam;
  });
  // The procedure answers 4 * 10 + 2 = 42, and the send must return that answer directly, with no
  // event processing in between.
  EXPECT_EQ(win::SendMessage(window.Handle(), 0x429, 4, 2), 42);
  EXPECT_EQ(received, (std::vector<Message>{{0x429, 4, 2}}));
}

TEST_F(MessagesTest, SendFromAnotherThreadRunsOnTheOwnerAndWaitsForTheResult) {
  EventLoopThread owner;
  std::unique_ptr<MessageWindow> window;
  std::thread::id ranOn;
  // The window is created on owner, so it belongs to that thread, not to the test thread.
  owner.Run([&] {
    window = std::make_unique<MessageWindow>([&](UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
      ranOn = std::this_thread::get_id();
      return static_cast<LRESULT>(wParam) - lParam;
    });
  });
  // The send from the test thread must run the procedure on owner and block until it answers 50 -
  // 8 = 42.
  EXPECT_EQ(win::SendMessage(window->Handle(), win::WM_USER, 50, 8), 42);
  EXPECT_EQ(ranOn, owner.Id());
  // The window is destroyed on its own thread, while owner is still running.
  owner.Run([&] { window.reset(); });
}

TEST_F(MessagesTest, PostFromAnotherThreadRunsOnTheWindowsThread) {
  std::atomic<bool> arrived{false};
  std::thread::id ranOn;
  MessageWindow window([&](UINT, WPARAM, LPARAM) -> LRESULT {
    ranOn = std::this_thread::get_id();
    arrived = true;
    return 0;
  });
  // The poster thread is joined before any event runs, so delivery has to come from the window
  // thread's own loop, pumped by RunEventsUntil.
  std::thread poster([&] { win::PostMessage(window.Handle(), win::WM_USER, 0, 0); });
  poster.join();
  ASSERT_TRUE(RunEventsUntil([&] { return arrived.load(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A thread that waits in a send keeps serving what is sent to its own
// windows; otherwise two threads that send to each other wait forever.
TEST_F(MessagesTest, ThreadsThatSendToEachOtherDoNotLockUp) {
  // mainWindow belongs to the test thread, which is itself blocked in a send when this procedure
  // is reached.
  MessageWindow mainWindow([](UINT, WPARAM wParam, LPARAM) -> LRESULT {
    return static_cast<LRESULT>(wParam) + 1;
  });
  EventLoopThread other;
  std::unique_ptr<MessageWindow> otherWindow;
  const HWND mainHandle = mainWindow.Handle();
  other.Run([&] {
    otherWindow = std::make_unique<MessageWindow>([mainHandle](UINT, WPARAM wParam, LPARAM) {
      return win::SendMessage(mainHandle, win::WM_USER, wParam * 2, 0) * 3;
    });
  });
  // Worked through: the other procedure gets 5 and sends 10 to mainWindow. The test thread, still
  // waiting, serves that send and answers 11. The other procedure multiplies by 3, giving 33.
  EXPECT_EQ(win::SendMessage(otherWindow->Handle(), win::WM_USER, 5, 0), (5 * 2 + 1) * 3);
  other.Run([&] { otherWindow.reset(); });
}

TEST_F(MessagesTest, AnErrorOfACrossThreadSendReachesTheSender) {
  EventLoopThread owner;
  std::unique_ptr<MessageWindow> window;
  owner.Run([&] {
    window = std::make_unique<MessageWindow>([](UINT, WPARAM, LPARAM) -> LRESULT {
      throw std::runtime_error("procedure failed");
    });
  });
  // The exception thrown on owner must be carried back and rethrown in the sending thread.
  EXPECT_THROW(win::SendMessage(window->Handle(), win::WM_USER, 0, 0), std::runtime_error);
  owner.Run([&] { window.reset(); });
}

// Tests four kinds of dead handle: zero, the number of a destroyed window, one never issued, and a
// small number.
TEST_F(MessagesTest, DeadHandlesFailWithoutHarm) {
  HWND destroyed = 0;
  int calls = 0;
  {
    MessageWindow window([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    destroyed = window.Handle();
  }
  // -1 converts to the value with every bit set.
  const HWND neverIssued = static_cast<HWND>(-1);
  for (const HWND dead : {HWND{0}, destroyed, neverIssued, HWND{1}}) {
    SCOPED_TRACE(dead);
    EXPECT_FALSE(win::IsWindow(dead));
    // Clearing the last error before each call shows that the failing call itself set it.
    win::SetLastError(0);
    EXPECT_FALSE(win::PostMessage(dead, win::WM_USER, 0, 0));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_WINDOW_HANDLE);
    win::SetLastError(0);
    EXPECT_EQ(win::SendMessage(dead, win::WM_USER, 0, 0), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_WINDOW_HANDLE);
  }
  // Pumping afterwards shows nothing was queued for any of these handles, not even for the
  // destroyed window's procedure.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST_F(MessagesTest, HandlesAreNeverIssuedTwice) {
  std::set<HWND> issued;
  std::vector<std::unique_ptr<MessageWindow>> alive;
  // Half of the 500 windows are destroyed at once and half are kept. A set size of 500 shows that
  // no number was issued twice, whether its window is gone or still alive.
  for (int round = 0; round < 500; ++round) {
    auto window = std::make_unique<MessageWindow>([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_TRUE(win::IsWindow(window->Handle()));
    EXPECT_NE(window->Handle(), 0u);
    issued.insert(window->Handle());
    // Every other window stays alive, so both freed and held numbers count.
    if (round % 2 == 0) alive.push_back(std::move(window));
  }
  EXPECT_EQ(issued.size(), 500u);
}

TEST_F(MessagesTest, MessagesQueuedForADestroyedWindowAreDropped) {
  int calls = 0;
  auto window = std::make_unique<MessageWindow>([&](UINT, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    return 0;
  });
  // Three posts are waiting when the window is destroyed. Processing afterwards must drop them
  // rather than call the procedure.
  for (WPARAM i = 0; i < 3; ++i) ASSERT_TRUE(win::PostMessage(window->Handle(), win::WM_USER, i, 0));
  window.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST_F(MessagesTest, AWindowThatDestroysItselfGetsNoFurtherMessages) {
  std::vector<WPARAM> received;
  std::unique_ptr<MessageWindow> window;
  // The procedure destroys its own window while handling the first of three posts.
  window = std::make_unique<MessageWindow>([&](UINT, WPARAM wParam, LPARAM) -> LRESULT {
    received.push_back(wParam);
    window.reset();
    return 0;
  });
  const HWND handle = window->Handle();
  for (WPARAM i = 1; i <= 3; ++i) ASSERT_TRUE(win::PostMessage(handle, win::WM_USER, i, 0));
  // Two rounds of processing give any post left in the queue its chance, yet only wParam 1
  // arrives.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(received, std::vector<WPARAM>{1});
  EXPECT_FALSE(win::IsWindow(handle));
}

// The sender either finds the handle dead at once or is waiting when the
// window goes; in both cases it gets the dead-handle answer and goes on.
TEST_F(MessagesTest, ASendToAWindowDestroyedMeanwhileFails) {
  EventLoopThread owner;
  std::unique_ptr<MessageWindow> window;
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  bool secondRan = false;
  owner.Run([&] {
    window = std::make_unique<MessageWindow>([&](UINT message, WPARAM, LPARAM) -> LRESULT {
      // The send carries WM_USER + 2 and answers 7 if it ever runs; the test expects it never to
      // run.
      if (message == win::WM_USER + 2) {
        secondRan = true;
        return 7;
      }
      // The posted message keeps owner here until release is set, so the send arrives while owner
      // is busy. The window is then destroyed before this call returns.
      std::unique_lock guard(lock);
      changed.wait(guard, [&] { return release; });
      window.reset();
      return 0;
    });
  });
  const HWND handle = window->Handle();
  // Posted before the send, so owner takes it first and blocks in it.
  ASSERT_TRUE(win::PostMessage(handle, win::WM_USER + 1, 0, 0));
  LRESULT result = -1;
  win::DWORD error = 0;
  std::thread sender([&] {
    result = win::SendMessage(handle, win::WM_USER + 2, 0, 0);
    error = win::GetLastError();
  });
  // Gives the send a moment to be queued; either order must pass.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  sender.join();
  // The send gets the same answer as for any dead handle: 0, with ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, win::ERROR_INVALID_WINDOW_HANDLE);
  // An empty blocking Run lets owner go through its loop once more before secondRan is checked.
  owner.Run([] {});
  EXPECT_FALSE(secondRan);
  EXPECT_FALSE(win::IsWindow(handle));
}

}  // namespace
