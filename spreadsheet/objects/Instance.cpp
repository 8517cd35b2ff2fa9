/*
 * Holds the application's open workbooks and a LibreOffice converter that is made on first use,
 * and opens, saves, closes and activates workbooks. workbooks_ is kept in activation order: its
 * last element is the active workbook, Open and OpenBlank append to it, and MakeActive rotates a
 * workbook to the end. Legacy binary files pass through the converter both on open and on save,
 * while text files are parsed directly. Quit drops every workbook and the converter, and marks the
 * instance as quit.
 */
#include "Instance.h"

#include <algorithm>

#include "SpreadsheetError.h"
#include "model/TextWorkbook.h"
#include "legacy/LibreOfficeConverter.h"
#include "legacy/SaveFormat.h"
#include "model/Workbook.h"
#include "package/FileFormat.h"
#include "package/FileIo.h"

namespace sheet {

void Instance::FailQuit() { Fail(kDisconnected, "The application has quit; its objects can no longer be used"); }

void Instance::Quit() {
  // Dropping every workbook leaves ActiveWorkbook answering null.
  workbooks_.clear();
  libreOffice_.reset();
  quit_ = true;
}

LibreOfficeConverter& Instance::LibreOffice() {
  // The converter is created on first use and kept until Quit.
  if (!libreOffice_) libreOffice_ = LibreOfficeConverter::Shared();
  return *libreOffice_;
}

std::shared_ptr<Workbook> Instance::Open(const std::string& path) {
  RequireRunning();
  std::shared_ptr<Workbook> workbook;
  try {
    std::shared_ptr<const std::string> bytes = ReadWholeFile(path);
    if (IsTextFileName(path)) {
      // A text file opens as Excel opens a tab-delimited text.
      workbook = std::shared_ptr<Workbook>(WorkbookFromText(*bytes));
    } else {
      // Legacy bytes are converted into a package before the Workbook is built. The stored format
      // is recorded so that FormatForSave can see it later.
      const bool legacy = DetectFileFormat(*bytes) == FileFormat::LegacyBinary;
      if (legacy) bytes = LibreOffice().ToPackage(*bytes);
      workbook = std::make_shared<Workbook>(std::move(bytes));
      if (legacy) workbook->SetStoredFormat(FileFormat::LegacyBinary);
    }
  } catch (const ole::AutomationError& error) {
    const std::string message = error.what();
    // An error whose message already names the path is rethrown as it is. Any other error gets the
    // path prefixed and keeps its code and source.
    if (message.find(path) != std::string::npos) throw;
    throw ole::AutomationError(error.Code(), "Cannot open \"" + path + "\": " + message,
                               error.Source());
  }
  // Only a workbook that opened is added, and it becomes the active one.
  workbooks_.push_back(workbook);
  return workbook;
}

void Instance::Save(Workbook& workbook, const std::string& path, bool asItself) {
  if (path.empty()) Fail("No file name was given to save the workbook under");
  const FileFormat format = FormatForSave(path, workbook.StoredFormat());
  const std::string package = workbook.Save();
  if (format == FileFormat::LegacyBinary) {
    ReplaceFileContents(path, *LibreOffice().ToLegacy(package));
  } else {
    ReplaceFileContents(path, package);
  }
  // Only a save as itself changes the workbook's name and stored format; a saved copy leaves both
  // unchanged.
  if (asItself) {
    workbook.SetFullName(path);
    workbook.SetStoredFormat(format);
  }
}

std::shared_ptr<Workbook> Instance::OpenBlank() {
  RequireRunning();
  std::shared_ptr<Workbook> workbook = Workbook::CreateBlank();
  workbooks_.push_back(workbook);
  return workbook;
}

void Instance::Close(const Workbook& workbook) {
  // Matches by address, so a workbook that is not open changes nothing.
  std::erase_if(workbooks_, [&](const std::shared_ptr<Workbook>& open) { return open.get() == &workbook; });
}

std::shared_ptr<Workbook> Instance::ActiveWorkbook() const {
  return workbooks_.empty() ? nullptr : workbooks_.back();
}

void Instance::MakeActive(const Workbook& workbook) {
  const auto found = std::find_if(workbooks_.begin(), workbooks_.end(),
                                  [&](const std::shared_ptr<Workbook>& open) { return open.get() == &workbook; });
  if (found == workbooks_.end()) return;
  // For example, with [A, B, C], making B active gives [A, C, B].
  std::rotate(found, found + 1, workbooks_.end());
}

}  // namespace sheet
