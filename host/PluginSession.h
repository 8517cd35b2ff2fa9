// One run of a plug-in: its language and settings file set, StartPlugin
// called with the host's two windows, and its requests answered from the
// file list while its window is open.  The host's side of the rules: one
// reply for each request and none without; the item's texts valid while
// the reply is handled (the reply is sent, so they live until it returns);
// each result record read at once, since the plug-in reuses it for the
// next file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "HostFileList.h"
#include "PluginLibrary.h"
#include "system/Messages.h"

namespace host {

// What the host's windows hear of a run; each is optional.
struct SessionEvents {
  std::function<void(std::size_t file)> handedOut;  // after the plug-in took the reply
  std::function<void(std::size_t file)> result;     // the record was read into the list
  std::function<void()> noFilesLeft;                // after the plug-in took the empty reply
  std::function<void()> tableCheckFailed;
};

class PluginSession {
 public:
  PluginSession(HostFileList& files, SessionEvents events);
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Runs the plug-in over the list's run files; returns StartPlugin's answer
  // (whether a run was started).
  bool Run(const PluginLibrary& plugin, win::HWND hostMainWindow, const std::string& language,
           const std::string& settingsFile);

  int Requests() const { return requests_; }
  bool TableCheckFailed() const { return tableCheckFailed_; }

 private:
  win::LRESULT Notify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void AnswerRequest(win::HWND pluginWindow);
  void ReadResult(win::LPARAM record);

  HostFileList& files_;
  SessionEvents events_;
  int requests_ = 0;
  bool tableCheckFailed_ = false;
  win::MessageWindow notify_;
};

}  // namespace host
