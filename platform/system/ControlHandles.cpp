#include "ControlHandles.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace vcl {

namespace {

// A control's handle is a message window that answers nothing: it gives
// the number, and with it IsWindow, the same life as the control's.
struct HandleEntry {
  std::unique_ptr<win::MessageWindow> window;
  QPointer<QWidget> control;
};

struct HandleTable {
  std::mutex lock;
  std::unordered_map<win::HWND, HandleEntry> entries;
  std::unordered_map<const QWidget*, win::HWND> byControl;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

void Forget(const QWidget* control) {
  std::unique_ptr<win::MessageWindow> window;
  {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto found = table.byControl.find(control);
    if (found == table.byControl.end()) return;
    window = std::move(table.entries[found->second].window);
    table.entries.erase(found->second);
    table.byControl.erase(found);
  }
}

bool OnControlThread(const QWidget* control) { return control->thread() == QThread::currentThread(); }

}  // namespace

win::HWND ControlHandle(QWidget* control) {
  if (!control || !OnControlThread(control)) return 0;
  HandleTable& table = Table();
  {
    std::lock_guard guard(table.lock);
    if (const auto found = table.byControl.find(control); found != table.byControl.end()) return found->second;
  }
  auto window = std::make_unique<win::MessageWindow>([](win::UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return 0; });
  const win::HWND handle = window->Handle();
  {
    std::lock_guard guard(table.lock);
    table.entries.emplace(handle, HandleEntry{std::move(window), control});
    table.byControl.emplace(control, handle);
  }
  // The entry goes with the control; the lambda runs while the QObject part
  // still exists, so the pointer is only used as a key.
  QObject::connect(control, &QObject::destroyed, [control] { Forget(control); });
  return handle;
}

QWidget* FindControl(win::HWND handle) {
  QWidget* control = nullptr;
  {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end()) return nullptr;
    control = found->second.control.data();
  }
  return control && OnControlThread(control) ? control : nullptr;
}

}  // namespace vcl
