// A thread of the component-library kind: created suspended or running,
// asked to stop by Terminate and polling Terminated, reaching the main
// thread only through Synchronize, and reporting its end through
// OnTerminate on the main thread.
//
// The main thread is the thread that loaded this library (or the one named
// with SetMainThread).  Synchronized calls run there from CheckSynchronize,
// which every event loop of the main thread calls, nested ones too, each
// time it wakes up, and which WaitFor calls while it waits, so that a main
// thread waiting for a worker keeps serving the worker's synchronized calls.
//
// The Qt parts stay behind this header, so code that knows no Qt can hold
// and drive a TThread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
 public:
  // With createSuspended false the thread starts inside this constructor,
  // before a derived class is constructed, and could call Execute on an
  // object that does not exist yet: a derived class creates it suspended
  // and calls Start at the end of its own constructor instead.
  explicit TThread(bool createSuspended);
  // Terminates and waits for a thread that still runs.  A derived class
  // whose Execute uses its own members stops the thread in its own
  // destructor (Terminate, WaitFor), since they are gone before this runs.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread that was created suspended (no effect otherwise).
  void Resume();
  void Start() { Resume(); }

  // Asks the thread to stop; Execute polls Terminated.
  void Terminate() { terminated_.store(true, std::memory_order_release); }
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

  // Waits until Execute has returned and OnTerminate has run; answers
  // ReturnValue.  On the main thread the wait serves synchronized calls.
  std::int32_t WaitFor();
  bool Finished() const;

  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);

  // Called on the main thread after Execute has returned.
  std::function<void(TThread&)> OnTerminate;

  // An exception that escaped Execute, or null.
  std::exception_ptr FatalException() const;

  // Runs `call` on the main thread and waits until it has run there.  An
  // exception raised by the call passes to the caller of Synchronize.
  // Called on the main thread itself, it runs the call at once.
  static void Synchronize(const std::function<void()>& call);

  // Runs the synchronized calls that are waiting; answers whether any ran.
  // Only the main thread runs them (elsewhere it answers false).
  static bool CheckSynchronize();
  static bool IsMainThread();
  static void SetMainThread();

 protected:
  virtual void Execute() = 0;
  std::int32_t ReturnValue = 0;

 private:
  struct Impl;
  std::atomic<bool> terminated_{false};
  std::unique_ptr<Impl> impl_;
};

// While a hold lasts, the main thread runs no synchronized calls, neither
// from its event loop nor from a WaitFor: they wait, and their workers with
// them, until the last hold ends.  A window holds them while it asks the
// user something the workers' reports must not overtake.
class TSynchronizeHold {
 public:
  TSynchronizeHold();
  ~TSynchronizeHold();
  TSynchronizeHold(const TSynchronizeHold&) = delete;
  TSynchronizeHold& operator=(const TSynchronizeHold&) = delete;
};

}  // namespace vcl
