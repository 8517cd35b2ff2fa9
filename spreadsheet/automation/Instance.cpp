/*
 * Keeps the application's open workbooks in order of use. Open and OpenBlank append, and
 * MakeActive moves a workbook to the back, so the back of the list is always the active workbook.
 * Once Quit has emptied the list, opening fails with kDisconnected, while Close, ActiveWorkbook
 * and MakeActive keep working on the empty list.
 */
#include "Instance.h"

#include <algorithm>

#include "SpreadsheetError.h"
#include "model/TextWorkbook.h"
#include "model/Workbook.h"
#include "package/FileIo.h"

namespace sheet {

void Instance::RequireRunning() const {
  if (quit_) Fail(kDisconnected, "The application has quit; its objects can no longer be used");
}

void Instance::Quit() {
  workbooks_.clear();
  quit_ = true;
}

std::shared_ptr<Workbook> Instance::Open(const std::string& path) {
  RequireRunning();
  std::shared_ptr<Workbook> workbook;
  try {
    // A text file opens as Excel opens a tab-delimited text.
    workbook = IsTextFileName(path) ? std::shared_ptr<Workbook>(WorkbookFromText(*ReadWholeFile(path)))
                                    : std::make_shared<Workbook>(ReadWholeFile(path));
  } catch (const ole::AutomationError& error) {
    const std::string message = error.what();
    // A message that already names the path is passed on unchanged; any other is rethrown with the
    // path in front, keeping the code and source.
    if (message.find(path) != std::string::npos) throw;
    throw ole::AutomationError(error.Code(), "Cannot open \"" + path + "\": " + message,
                               error.Source());
  }
  workbooks_.push_back(workbook);
  return workbook;
}

std::shared_ptr<Workbook> Instance::OpenBlank() {
  RequireRunning();
  std::shared_ptr<Workbook> workbook = Workbook::CreateBlank();
  workbooks_.push_back(workbook);
  return workbook;
}

void Instance::Close(const Workbook& workbook) {
  // Matches by address, so closing a workbook that is not in the list does nothing.
  std::erase_if(workbooks_, [&](const std::shared_ptr<Workbook>& open) { return open.get() == &workbook; });
}

std::shared_ptr<Workbook> Instance::ActiveWorkbook() const {
  return workbooks_.empty() ? nullptr : workbooks_.back();
}

void Instance::MakeActive(const Workbook& workbook) {
  const auto found = std::find_if(workbooks_.begin(), workbooks_.end(),
                                  [&](const std::shared_ptr<Workbook>& open) { return open.get() == &workbook; });
  if (found == workbooks_.end()) return;
  // Rotating moves the found workbook to the back and keeps the others in order: with A B C open,
  // activating B gives A C B.
  std::rotate(found, found + 1, workbooks_.end());
}

}  // namespace sheet
