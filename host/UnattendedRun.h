// A run without a person at the screen: the plug-in is started on the
// host's files, its Start button pressed once its window shows, its window
// closed when the run has ended, and one line printed per file.
//
// "Ended" is read from the messages and from what the window shows:
//   - the host answered a request with "no files left" (the plug-in's run
//     is complete the moment it takes that answer);
//   - the plug-in reported that its translation table failed its check;
//   - the status line changed while the host had not handed anything out
//     since it last looked (the plug-in ended its run on its own: a table
//     that did not open, a spreadsheet application that did not start);
//   - the plug-in answered Start with a message box.
#pragma once

#include <QObject>
#include <QTimer>

#include <string>

#include "HostCommandLine.h"
#include "OrvantaWindow.h"
#include "PluginLibrary.h"

class QWidget;

namespace host {

class UnattendedRun : public QObject {
  Q_OBJECT

 public:
  UnattendedRun(OrvantaWindow& window, const PluginLibrary& plugin, std::string screenshotFolder);

  // Runs the plug-in to its end, prints the lines and answers the exit code.
  HostExitCode Execute();

 private:
  void Watch();
  void PressStart(QWidget* pluginWindow);
  void WatchRun(QWidget* pluginWindow);
  bool AnswerMessageBox();
  void CloseWhenAlone(QWidget* pluginWindow);
  void Fail(HostExitCode code, const std::string& why);
  void Close(QWidget* pluginWindow);
  void OnHandedOut(std::size_t file);
  void OnResult(std::size_t file);
  void SaveScreenshot(QWidget* widget, const std::string& name) const;
  HostExitCode Finish();

  OrvantaWindow& window_;
  const PluginLibrary& plugin_;
  std::string screenshotFolder_;
  QTimer watch_;

  bool pressed_ = false;
  bool startReturned_ = false;
  bool closing_ = false;
  bool noFilesLeft_ = false;
  bool tableCheckFailed_ = false;
  std::string statusSeen_;  // the status line after the host's last step
  HostExitCode failure_ = kExitDone;
  std::string why_;
};

}  // namespace host
