// The host's main window: the list of files, the Plugins menu, the
// language, and the results of the last run beside each file.  Its message
// handle is the "main window" a plug-in receives: minimise and restore
// forwarded to it act on this window.
#pragma once

#include <QMainWindow>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "HostFileList.h"
#include "HostSettings.h"
#include "PluginCatalog.h"
#include "PluginSession.h"
#include "system/Messages.h"

namespace Ui {
class OrvantaWindow;
}

namespace host {

class OrvantaWindow : public QMainWindow {
  Q_OBJECT

 public:
  OrvantaWindow(const PluginCatalog& catalog, HostSettings& settings, std::string language,
                QWidget* parent = nullptr);
  ~OrvantaWindow() override;

  // Paths that are listed already are passed over.
  void AddFiles(const std::vector<std::string>& paths);
  const HostFileList& Files() const { return files_; }
  win::HWND Handle() const { return handle_.Handle(); }
  const std::string& Language() const { return language_; }

  // Runs the plug-in over the selected files (every file when none is
  // selected); `also` hears the run's events after the window has shown
  // them.  Returns whether the plug-in started a run.
  bool RunPlugin(const PluginLibrary& plugin, const SessionEvents& also = {});

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FillPluginsMenu();
  void FillLanguageMenu();
  void ShowIgnoredPlugins();
  void ChooseLanguage(const std::string& language);
  void AddFilesFromDialog();
  void RemoveSelectedFiles();
  void ClearList();
  void ShowList();
  void ShowFile(std::size_t index);
  void TakeShownResult(std::size_t index);
  std::vector<std::size_t> SelectedFiles() const;
  void ReportRun(const PluginLibrary& plugin, const PluginSession& session);
  win::LRESULT HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  std::unique_ptr<Ui::OrvantaWindow> ui_;
  const PluginCatalog& catalog_;
  HostSettings& settings_;
  std::string language_;
  HostFileList files_;
  bool running_ = false;
  win::MessageWindow handle_;
};

}  // namespace host
