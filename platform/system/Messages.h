// Window handles and window messages.  A handle is a number issued here
// (never a pointer); a message sent or posted to it runs on the thread that
// created the window, through that thread's Qt event loop.  A dead or unknown
// handle makes a call fail, never crash.  This layer lives in the one shared
// platform library, so every module of a process sees the same windows.
#pragma once

#include <cstdint>
#include <functional>

namespace win {

using HWND = std::uintptr_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

using WindowProcedure = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// A window as far as messages go: created on the calling thread, which must
// run a Qt event loop for posted messages (and sends from other threads) to
// arrive.  Destroying it makes its handle dead; messages still queued for it
// are dropped.
class MessageWindow {
 public:
  explicit MessageWindow(WindowProcedure procedure);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

// Queues the message for the window's thread; false for a dead handle.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and answers its result: at once on the window's
// own thread, else on that thread while the caller waits.  0 for a dead
// handle (the last error is then ERROR_INVALID_WINDOW_HANDLE).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND window);

}  // namespace win
