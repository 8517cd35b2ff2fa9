// One running instance of the application: its settings and the workbooks
// open in it.  Every automation object of the instance shares it, so the
// instance lives as long as any of them is held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/FindPatterns.h"

namespace sheet {

class LibreOfficeConverter;
class Workbook;

class Instance {
 public:
  bool displayAlerts = true;
  bool askToUpdateLinks = true;
  bool visible = false;  // an instance started through automation is hidden

  // Raises the automation error of an object whose application has quit.
  // Inline: every call of every object asks.
  void RequireRunning() const {
    if (quit_) FailQuit();
  }
  void Quit();

  // Opens a workbook made from the file (a copy: the file is read whole and
  // then left alone; a ".txt" file is read as tab-delimited text), or a new
  // empty one.  A legacy binary workbook, known by its content whatever its
  // name, is read through LibreOffice.
  std::shared_ptr<Workbook> Open(const std::string& path);
  std::shared_ptr<Workbook> OpenBlank();
  void Close(const Workbook& workbook);
  // Writes the workbook to the file in the format that FormatForSave
  // chooses (the legacy one through LibreOffice), replacing the file only
  // once the whole of it is ready; `asItself` makes the file the workbook's
  // own (SaveAs), otherwise it is a copy.
  void Save(Workbook& workbook, const std::string& path, bool asItself);
  std::size_t WorkbookCount() const { return workbooks_.size(); }

  // The workbook the user would see: the one opened or activated last.
  std::shared_ptr<Workbook> ActiveWorkbook() const;
  void MakeActive(const Workbook& workbook);

  // Shared by every Cells object of the instance (see FindPatterns.h).
  FindPatterns& Patterns() { return patterns_; }

 private:
  [[noreturn]] static void FailQuit();
  LibreOfficeConverter& LibreOffice();

  std::vector<std::shared_ptr<Workbook>> workbooks_;
  std::shared_ptr<LibreOfficeConverter> libreOffice_;  // from the first legacy workbook on
  bool quit_ = false;
  FindPatterns patterns_;
};

}  // namespace sheet
