// A host for the plug-in's tests: its notification window answers each
// request for a file from a list, through the real message layer, and logs
// what it is told; its main window logs the system commands it receives.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "HostProtocol.h"
#include "system/Messages.h"

namespace worker_testing {

using Log = std::vector<std::string>;

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// One file the host hands over: its folder and its name.
struct HostFile {
  std::string Folder;
  std::string Name;
};

// The host: answers every request with the next file, or with 0 when none
// is left (unless told to stay silent), and copies each result record while
// it handles the notification, as the protocol asks.
class FakeHost {
 public:
  FakeHost(Log& log, std::vector<HostFile> files)
      : log_(log), files_(std::move(files)),
        window_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
          return Notified(message, wParam, lParam);
        }) {}

  win::HWND Handle() const { return window_.Handle(); }
  // The host stops answering requests (the user keeps it busy).
  void StaySilent() { silent_ = true; }
  int Requests() const { return requests_; }
  const std::vector<THostFileResult>& Results() const { return results_; }
  // Answers the request that was left unanswered, as a host that comes
  // back late would.
  void AnswerLate(win::HWND pluginWindow) { Answer(pluginWindow); }
  // The window the last request named.
  win::HWND LastRequester() const { return requester_; }

 private:
  win::LRESULT Notified(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message != WM_PLUGIN_NOTIFY) return 0;
    switch (HostMessageCode(wParam)) {
      case pnNextFile:
        ++requests_;
        log_.push_back("host: request");
        requester_ = static_cast<win::HWND>(lParam);
        if (!silent_) Answer(requester_);
        break;
      case pnFileResult: {
        const auto* record = reinterpret_cast<const THostFileResult*>(lParam);
        results_.push_back(*record);
        log_.push_back("host: result " + Hex(record->Flags) + " " + std::to_string(record->NewSize));
        break;
      }
      default:
        log_.push_back("host: notice " + std::to_string(wParam));
        break;
    }
    return 0;
  }

  // The item and its texts stay valid until the posted reply is handled:
  // the next one is made only on the next request.
  void Answer(win::HWND pluginWindow) {
    if (next_ < files_.size()) {
      item_ = THostFileItem{files_[next_].Name.c_str(), files_[next_].Folder.c_str()};
      ++next_;
      win::PostMessage(pluginWindow, WM_HOST_REPLY, hrNextFile, reinterpret_cast<win::LPARAM>(&item_));
    } else {
      win::PostMessage(pluginWindow, WM_HOST_REPLY, hrNextFile, 0);
    }
  }

  Log& log_;
  std::vector<HostFile> files_;
  std::size_t next_ = 0;
  THostFileItem item_{};
  bool silent_ = false;
  int requests_ = 0;
  win::HWND requester_ = 0;
  std::vector<THostFileResult> results_;
  win::MessageWindow window_;
};

// The host's main window: logs the system commands forwarded to it.
class FakeHostMainWindow {
 public:
  explicit FakeHostMainWindow(Log& log)
      : log_(log), window_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
          if (message == win::WM_SYSCOMMAND) log_.push_back("host main: command " + Hex(static_cast<std::uint32_t>(wParam)) + " " + std::to_string(lParam));
          return win::LRESULT{0};
        }) {}
  win::HWND Handle() const { return window_.Handle(); }

 private:
  Log& log_;
  win::MessageWindow window_;
};

}  // namespace worker_testing
