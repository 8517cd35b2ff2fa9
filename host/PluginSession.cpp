/*
 * Runs a plug-in and answers it. Run sets the two parameters and calls Start, passing the handle
 * of notify_, a message window whose messages reach Notify. Notify sorts WM_PLUGIN_NOTIFY by code
 * into next-file requests, result records and the table-check flag, updates the file list, and
 * only then calls the matching event. When Start returns, the list's run is ended whether or not
 * the plug-in started one.
 */
#include "PluginSession.h"

#include <cstdio>

#include "HostProtocol.h"

namespace host {

PluginSession::PluginSession(HostFileList& files, SessionEvents events)
    : files_(files), events_(std::move(events)),
      notify_([this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        return Notify(message, wParam, lParam);
      }) {}

bool PluginSession::Run(const PluginLibrary& plugin, win::HWND hostMainWindow,
                        const std::string& language, const std::string& settingsFile) {
  // Reset on each run so that Requests and TableCheckFailed describe only the latest run.
  requests_ = 0;
  tableCheckFailed_ = false;
  // Both take effect only when set before the start.
  plugin.SetParameter(kParameterLanguage, language);
  plugin.SetParameter(kParameterSettingsFile, settingsFile);
  const bool started = plugin.Start(hostMainWindow, notify_.Handle());
  files_.EndRun();
  return started;
}

win::LRESULT PluginSession::Notify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message != WM_PLUGIN_NOTIFY) return 0;
  switch (HostMessageCode(wParam)) {
    case pnNextFile:
      // The plug-in passes the window that should receive the reply.
      AnswerRequest(static_cast<win::HWND>(lParam));
      break;
    case pnFileResult:
      ReadResult(lParam);
      break;
    case pnTableCheckFailed:
      tableCheckFailed_ = true;
      if (events_.tableCheckFailed) events_.tableCheckFailed();
      break;
    default:
      break;
  }
  return 0;
}

void PluginSession::AnswerRequest(win::HWND pluginWindow) {
  ++requests_;
  const std::optional<std::size_t> next = files_.HandOutNext();
  if (!next) {
    // An lParam of 0 is the reply that no file is left.
    win::SendMessage(pluginWindow, WM_HOST_REPLY, hrNextFile, 0);
    if (events_.noFilesLeft) events_.noFilesLeft();
    return;
  }
  const SplitPath split = SplitForPlugin(files_.Files()[*next].path);
  const THostFileItem item{split.name.c_str(), split.folder.c_str()};
  win::SendMessage(pluginWindow, WM_HOST_REPLY, hrNextFile, reinterpret_cast<win::LPARAM>(&item));
  if (events_.handedOut) events_.handedOut(*next);
}

void PluginSession::ReadResult(win::LPARAM record) {
  if (record == 0) return;
  // Copied at once: the plug-in writes the next file's result into it.
  const THostFileResult result = *reinterpret_cast<const THostFileResult*>(record);
  // The flags and new size go to the file the list has in work; nothing comes back when no file is
  // in work.
  const std::optional<std::size_t> file = files_.TakeResult(result.Flags, result.NewSize);
  if (!file) {
    std::fprintf(stderr, "orvanta: a result came for no file in work; ignored\n");
    return;
  }
  if (events_.result) events_.result(*file);
}

}  // namespace host
