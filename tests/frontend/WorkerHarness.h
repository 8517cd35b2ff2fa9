// What the worker thread meets on the main thread, for its tests: a host
// whose notification window answers each request from a list of files, and
// a plug-in main window whose handlers pass the worker's events on, both
// through the real message layer.  Everything they see goes into one log,
// in the order it happened on the main thread.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "RunEvents.h"
#include "HostProtocol.h"
#include "PerformReplace.h"
#include "system/FileApi.h"
#include "system/Messages.h"

namespace worker_testing {

using frontend_testing::RunEventsUntil;

// The plug-in's main window as far as the worker goes: the reply handler
// that hands a file to the worker, and the worker's event handlers.
class FakePluginWindow {
 public:
  FakePluginWindow(Log& log, TReplacer& worker, win::HWND host)
      : log_(log), worker_(worker), host_(host),
        window_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
          return Replied(message, wParam, lParam);
        }) {
    worker_.FState = rsRunning;
    worker_.FFileReady = false;
    worker_.FPaused = false;
    worker_.SetPriority(vcl::TThreadPriority::tpNormal);
    worker_.OnNeedNextFile = [this](TReplacer&) {
      win::PostMessage(host_, WM_PLUGIN_NOTIFY, pnNextFile, static_cast<win::LPARAM>(window_.Handle()));
    };
    worker_.OnFileDone = [this](TReplacer&, THostFileResult* record) {
      win::PostMessage(host_, WM_PLUGIN_NOTIFY, pnFileResult, reinterpret_cast<win::LPARAM>(record));
    };
    worker_.OnFileResult = [this](TReplacer&, std::int32_t result, std::int32_t error,
                                  std::int32_t amount, std::int64_t before, std::int64_t after) {
      log_.push_back("window: result " + std::to_string(result) + " step " + std::to_string(error) +
                     " amount " + std::to_string(amount) + " sizes " + std::to_string(before) + " " +
                     std::to_string(after));
    };
    worker_.OnProgress = [this](TReplacer&, std::int32_t percent) {
      progress_.push_back(percent);
      if (onProgress_) onProgress_(percent);
    };
    worker_.OnTerminate = [this](vcl::TThread&) {
      log_.push_back("window: run ended");
      ended_ = true;
    };
  }

  win::HWND Handle() const { return window_.Handle(); }
  bool Ended() const { return ended_; }
  const std::vector<std::int32_t>& Progress() const { return progress_; }
  // Runs on the main thread at each progress report, while the worker waits.
  void OnEachProgress(std::function<void(std::int32_t)> call) { onProgress_ = std::move(call); }

  // Starts the worker and serves the main thread's events until it ended.
  bool Run() {
    worker_.Resume();
    return RunEventsUntil([this] { return ended_; });
  }

 private:
  win::LRESULT Replied(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message != WM_HOST_REPLY || HostMessageCode(wParam) != hrNextFile) return 0;
    if (lParam == 0) {
      log_.push_back("window: no more files");
      worker_.FState = rsCompleted;
      return 0;
    }
    const auto* item = reinterpret_cast<const THostFileItem*>(lParam);
    worker_.FFileName = HostFilePath(*item);
    worker_.FFileAttr = static_cast<std::int32_t>(win::GetFileAttributes(worker_.FFileName));
    log_.push_back(std::string("window: file ") + item->Name);
    worker_.FFileReady = true;  // last: it publishes the two fields above
    return 0;
  }

  Log& log_;
  TReplacer& worker_;
  win::HWND host_;
  std::vector<std::int32_t> progress_;
  std::function<void(std::int32_t)> onProgress_;
  bool ended_ = false;
  win::MessageWindow window_;
};

}  // namespace worker_testing
