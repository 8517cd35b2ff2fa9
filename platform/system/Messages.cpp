#include "Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "LastError.h"

namespace win {

namespace {

class WindowReceiver;

struct WindowEntry {
  WindowProcedure procedure;
  std::thread::id owner;
  // Lives on the owner thread; valid while the entry is in the table.
  WindowReceiver* receiver = nullptr;
};

// A message sent from another thread.  It waits in the inbox of the window's
// thread until that thread runs it; the sender waits until `done`.
struct PendingSend {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  std::exception_ptr error;
  bool delivered = false;
  bool done = false;
};

// One lock for the window table and every thread's inbox; the condition
// wakes senders when their message has run and when a message arrives for
// a window of their own thread (a sender keeps serving those while it
// waits, so two threads that send to each other do not lock up).
struct MessageState {
  std::mutex lock;
  std::condition_variable changed;
  std::unordered_map<HWND, std::shared_ptr<WindowEntry>> windows;
  std::unordered_map<std::thread::id, std::deque<PendingSend*>> inboxes;
};

MessageState& State() {
  static MessageState state;
  return state;
}

// Handles count up from a value that no small integer reaches by accident,
// and are never issued twice within a run.
std::atomic<HWND> nextHandle{0x10000};

QEvent::Type PostedMessageType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type SendWaitingType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class PostedMessageEvent : public QEvent {
 public:
  PostedMessageEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(PostedMessageType()), window_(window), message_(message), wParam_(wParam),
        lParam_(lParam) {}

  HWND window_;
  UINT message_;
  WPARAM wParam_;
  LPARAM lParam_;
};

std::shared_ptr<WindowEntry> FindLocked(MessageState& state, HWND window) {
  const auto found = state.windows.find(window);
  return found == state.windows.end() ? nullptr : found->second;
}

std::shared_ptr<WindowEntry> Find(HWND window) {
  MessageState& state = State();
  std::lock_guard guard(state.lock);
  return FindLocked(state, window);
}

// Takes the next message that another thread sent to a window of this one.
PendingSend* TakeSentMessage(MessageState& state, std::shared_ptr<WindowEntry>& entry) {
  std::lock_guard guard(state.lock);
  const auto inbox = state.inboxes.find(std::this_thread::get_id());
  if (inbox == state.inboxes.end()) return nullptr;
  PendingSend* request = inbox->second.front();
  inbox->second.pop_front();
  if (inbox->second.empty()) state.inboxes.erase(inbox);
  entry = FindLocked(state, request->window);
  return request;
}

// Runs the messages that other threads sent to this thread's windows and
// answers each waiting sender.
void ServeSentMessages() {
  MessageState& state = State();
  for (;;) {
    std::shared_ptr<WindowEntry> entry;
    PendingSend* request = TakeSentMessage(state, entry);
    if (request == nullptr) return;
    LRESULT result = 0;
    std::exception_ptr error;
    if (entry) {
      try {
        result = entry->procedure(request->message, request->wParam, request->lParam);
      } catch (...) {
        error = std::current_exception();
      }
    }
    {
      std::lock_guard guard(state.lock);
      request->result = result;
      request->error = error;
      request->delivered = entry != nullptr;
      request->done = true;
    }
    state.changed.notify_all();
  }
}

void DeliverPosted(const PostedMessageEvent& posted) {
  // A window destroyed since the post no longer receives it.
  const std::shared_ptr<WindowEntry> entry = Find(posted.window_);
  if (!entry) return;
  try {
    entry->procedure(posted.message_, posted.wParam_, posted.lParam_);
  } catch (const std::exception& error) {
    // Nobody waits for a posted message; letting this escape into Qt's
    // event loop would end the process.
    std::fprintf(stderr, "window %#zx: message %#x failed: %s\n", posted.window_,
                 posted.message_, error.what());
  } catch (...) {
    std::fprintf(stderr, "window %#zx: message %#x failed\n", posted.window_, posted.message_);
  }
}

// The window's anchor in its thread's Qt event loop.
class WindowReceiver : public QObject {
 public:
  bool IsDelivering() const { return delivering_ > 0; }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == PostedMessageType()) {
      Delivering scope(delivering_);
      DeliverPosted(static_cast<const PostedMessageEvent&>(*event));
      return true;
    }
    if (event->type() == SendWaitingType()) {
      Delivering scope(delivering_);
      ServeSentMessages();
      return true;
    }
    return QObject::event(event);
  }

 private:
  struct Delivering {
    explicit Delivering(int& depth) : depth_(depth) { ++depth_; }
    ~Delivering() { --depth_; }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;
    int& depth_;
  };
  // Nested event loops inside a window procedure deliver to it again.
  int delivering_ = 0;
};

// Deleting the receiver drops the messages still queued for it.  One that is
// busy handling a message, or that belongs to another thread, is left to its
// own thread's event loop to delete.
void DisposeReceiver(WindowReceiver* receiver) {
  if (receiver->thread() == QThread::currentThread() && !receiver->IsDelivering()) {
    delete receiver;
  } else {
    receiver->deleteLater();
  }
}

// A sender whose message can no longer run gets a dead-handle answer.
void FailPendingSendsLocked(MessageState& state, HWND window, std::thread::id owner) {
  const auto inbox = state.inboxes.find(owner);
  if (inbox == state.inboxes.end()) return;
  std::erase_if(inbox->second, [window](PendingSend* request) {
    if (request->window != window) return false;
    request->done = true;
    return true;
  });
  if (inbox->second.empty()) state.inboxes.erase(inbox);
}

bool HasSentMessagesLocked(const MessageState& state) {
  const auto inbox = state.inboxes.find(std::this_thread::get_id());
  return inbox != state.inboxes.end() && !inbox->second.empty();
}

void WaitForReply(MessageState& state, std::unique_lock<std::mutex>& guard,
                  const PendingSend& request) {
  while (!request.done) {
    if (HasSentMessagesLocked(state)) {
      guard.unlock();
      ServeSentMessages();
      guard.lock();
      continue;
    }
    state.changed.wait(guard);
  }
}

void Post(WindowReceiver* receiver, std::unique_ptr<QEvent> event) {
  // postEvent takes ownership of the event.
  QCoreApplication::postEvent(receiver, event.release());
}

}  // namespace

MessageWindow::MessageWindow(WindowProcedure procedure) : handle_(nextHandle.fetch_add(1)) {
  auto receiver = std::make_unique<WindowReceiver>();
  auto entry = std::make_shared<WindowEntry>();
  entry->procedure = std::move(procedure);
  entry->owner = std::this_thread::get_id();
  entry->receiver = receiver.get();
  MessageState& state = State();
  std::lock_guard guard(state.lock);
  state.windows.emplace(handle_, std::move(entry));
  receiver.release();  // owned through the table entry from here on
}

MessageWindow::~MessageWindow() {
  MessageState& state = State();
  WindowReceiver* receiver = nullptr;
  {
    std::lock_guard guard(state.lock);
    const auto found = state.windows.find(handle_);
    receiver = found->second->receiver;
    FailPendingSendsLocked(state, handle_, found->second->owner);
    state.windows.erase(found);
  }
  state.changed.notify_all();
  DisposeReceiver(receiver);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageState& state = State();
  std::lock_guard guard(state.lock);
  const std::shared_ptr<WindowEntry> entry = FindLocked(state, window);
  if (!entry) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Posting under the lock keeps the receiver alive until the event is queued.
  Post(entry->receiver, std::make_unique<PostedMessageEvent>(window, message, wParam, lParam));
  return true;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageState& state = State();
  std::unique_lock guard(state.lock);
  const std::shared_ptr<WindowEntry> entry = FindLocked(state, window);
  if (!entry) {
    guard.unlock();
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (entry->owner == std::this_thread::get_id()) {
    guard.unlock();
    return entry->procedure(message, wParam, lParam);
  }
  PendingSend request{window, message, wParam, lParam, 0, nullptr, false, false};
  state.inboxes[entry->owner].push_back(&request);
  Post(entry->receiver, std::make_unique<QEvent>(SendWaitingType()));
  // The owner may itself be waiting in a send and serve the message there.
  state.changed.notify_all();
  WaitForReply(state, guard, request);
  guard.unlock();
  if (request.error) std::rethrow_exception(request.error);
  if (!request.delivered) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return request.result;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

}  // namespace win
