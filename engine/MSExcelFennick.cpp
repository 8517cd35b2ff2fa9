#include "MSExcelFennick.h"

#include <exception>

#include "OrvantaFunctions.h"
#include "system/FileApi.h"
#include "system/Trace.h"

namespace {

// A file, not a folder.
bool IsExistingFile(const std::string& name) {
  const win::DWORD attributes = win::GetFileAttributes(name);
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A hidden instance, or none when the application cannot be started.
std::unique_ptr<TExcelObject> StartHiddenInstance() {
  auto instance = std::make_unique<TExcelObject>();
  if (instance->FConnected) instance->SetVisible(false);
  return instance;
}

}  // namespace

TMSExcelFennick::TMSExcelFennick(vcl::TThread* Owner, bool Backup, const std::string& Mask,
                                 std::uint32_t SearchFlags, std::uint32_t FormatFlags)
    : TBaseReplacer(Owner), FMask(Mask), FSearchFlags(SearchFlags), FFormatFlags(FormatFlags) {
  FBackup = Backup ? 1 : 0;
}

TMSExcelFennick::~TMSExcelFennick() {
  if (FDocuments) StopExcel();
  if (FTable) CloseTable();
}

bool TMSExcelFennick::OpenTable(const std::string& FileName) {
  FRows.clear();
  FRowsKept = false;
  bool opened = false;
  try {
    if (!FTable) FTable = StartHiddenInstance();
    if (FTable->FConnected) {
      FTable->OpenFile(FileName);
      opened = true;
    }
  } catch (const std::exception&) {
    // Not a workbook, or no application: the caller ends the run.
    win::TraceDroppedError("TMSExcelFennick::OpenTable");
  }
  if (!opened && FTable) CloseTable();
  return opened;
}

bool TMSExcelFennick::CheckTable() {
  FRowCount = 0;
  FStep = psStart;
  FRows.clear();
  FRowsKept = false;
  if (!FTable) return false;
  try {
    FTable->First();
    FStep = psReadingRow;
    TTableRow row;
    while (FTable->ReadRow(row.Find, row.Replace, row.FindFormat, row.ReplaceFormat)) {
      FRows.push_back(row);
      ++FRowCount;
    }
    FRowsKept = true;
    return true;
  } catch (const std::exception&) {
    FRows.clear();
    win::TraceDroppedError("TMSExcelFennick::CheckTable");
    FStep = FTable->FStep;
    TCellPos cell;
    FTable->GetErrorCell(cell);
    FErrorRow = cell.Row;
    FErrorCol = cell.Col;
    return false;
  }
}

bool TMSExcelFennick::StartExcel() {
  if (FDocuments) return true;
  bool started = false;
  try {
    FDocuments = StartHiddenInstance();
    if (FDocuments->FConnected) {
      FDocuments->FFormatFlags = FFormatFlags;
      started = true;
    }
  } catch (const std::exception&) {
    // Started but refused its settings, or could not be hidden.
    win::TraceDroppedError("TMSExcelFennick::StartExcel");
  }
  if (!started && FDocuments) StopExcel();
  return started;
}

bool TMSExcelFennick::StopExcel() {
  bool stopped = true;
  try {
    FDocuments->Disconnect(true);
  } catch (const std::exception&) {
    win::TraceDroppedError("TMSExcelFennick::StopExcel");
    stopped = false;
  }
  FDocuments.reset();
  return stopped;
}

void TMSExcelFennick::CloseTable() {
  FRows.clear();
  FRowsKept = false;
  try {
    FTable->Disconnect(true);
  } catch (const std::exception&) {
    // The table was only ever read; nothing of it needs saving.
    win::TraceDroppedError("TMSExcelFennick::CloseTable");
  }
  FTable.reset();
}

std::int32_t TMSExcelFennick::ProcessFile(const std::string& FileName) {
  FStep = psStart;
  FReplaceCount = 0;
  // A file that is not there has no size, whatever the file before it had.
  FFileSize = -1;
  if (!IsExistingFile(FileName)) return rcFailed;
  FFileSize = GetFileSize64(FileName);
  if (!CanOpenExclusive(FileName)) return rcProtected;
  if (!FDocuments || !FTable) return rcFailed;

  std::int32_t result = rcFailed;
  bool openTried = false;
  try {
    FStep = psTableRewound;
    FTable->First();
    FStep = psInstanceChecked;
    ReplaceInstanceHoldingWorkbook();
    FStep = psOpening;
    openTried = true;
    FDocuments->OpenFile(FileName);
    FStep = psOpened;
    result = ApplyRows();
    if (result == rcSuccess) result = SaveResult(FileName);
  } catch (const std::exception&) {
    win::TraceDroppedError("TMSExcelFennick::ProcessFile");
    result = rcFailed;
  }
  // Before the open the documents' count still belongs to the previous file.
  FReplaceCount = openTried ? FDocuments->FReplaceCount : 0;
  FDocuments->CloseFile();
  return result;
}

// A workbook still open in the documents' instance (its close failed after
// an earlier file) must not be mixed with the next one: the instance is
// left to it, and a new one starts in the same object.
void TMSExcelFennick::ReplaceInstanceHoldingWorkbook() {
  if (FDocuments->WorkbookCount() == 0) return;
  FDocuments->Disconnect(false);
  FDocuments->Connect();
}

// rcSuccess when every row was applied, rcFailed when a row failed or the
// run was cancelled between rows.
//
// A row that finds no cell changes nothing but the view, and the next
// applied row sets the view as if it had been applied: such rows are left
// out once a row of the file has been applied, and the last one left out
// is applied after all when no applied row followed it, so that the file
// ends with the view of the whole table applied.  Rows not kept by
// CheckTable are all applied (the scratch row is overwritten by the next).
std::int32_t TMSExcelFennick::ApplyRows() {
  TTableRow scratch;
  const TTableRow* row = nullptr;
  const TTableRow* owed = nullptr;  // the last row left out since one was applied
  bool applied = false;
  std::int32_t rowsRead = 0;
  try {
    for (std::size_t index = 0;; ++index) {
      if (Cancelled()) return rcFailed;
      FStep = psReadingRow;
      if (!NextRow(index, scratch, row)) {
        if (owed != nullptr) ApplyRow(*owed);
        return rcSuccess;
      }
      ReportProgress(++rowsRead);
      if ((FSearchFlags & sfJustFind) != 0) FDocuments->FMode = fmJustFind;
      FStep = psApplyingRow;
      if (row->Find.empty()) continue;
      if (applied && FRowsKept && !FDocuments->RowFindsCells(row->Find, FSearchFlags)) {
        owed = row;
        continue;
      }
      ApplyRow(*row);
      applied = true;
      owed = nullptr;
    }
  } catch (const std::exception&) {
    win::TraceDroppedError("TMSExcelFennick::ApplyRows");
    if (FStep == psReadingRow) FStep = FTable->FStep;
    return rcFailed;
  }
}

void TMSExcelFennick::ApplyRow(const TTableRow& Row) {
  FDocuments->ReplaceAll(Row.Find, Row.Replace, &Row.ReplaceFormat, FSearchFlags);
}

// The row at Index: the kept one, or, when CheckTable kept none, the next
// one the table reader gives (into Scratch).  False past the last row.
bool TMSExcelFennick::NextRow(std::size_t Index, TTableRow& Scratch, const TTableRow*& Row) {
  if (FRowsKept) {
    if (Index >= FRows.size()) return false;
    Row = &FRows[Index];
    return true;
  }
  if (!FTable->ReadRow(Scratch.Find, Scratch.Replace, Scratch.FindFormat, Scratch.ReplaceFormat)) return false;
  Row = &Scratch;
  return true;
}

void TMSExcelFennick::ReportProgress(std::int32_t RowsRead) {
  if (!OnProgress || FRowCount <= 0) return;
  OnProgress(*this, static_cast<std::int32_t>(static_cast<std::int64_t>(RowsRead) * 100 / FRowCount));
}

// The backup exists before the original is written, and the original is
// written only when the target name is its own.
std::int32_t TMSExcelFennick::SaveResult(const std::string& FileName) {
  if (FDocuments->FReplaceCount == 0) return rcUnchanged;
  if ((FSearchFlags & sfJustFind) != 0) return rcSuccess;
  FStep = psBackup;
  if (!MakeBackup(FileName, FFileSize)) return rcFailed;
  FStep = psSaving;
  const bool byMask = (FSearchFlags & sfSaveByMask) != 0;
  const std::string target = byMask ? RenameByMask(FileName, FMask, FSavedByMask + 1) : FileName;
  if (byMask && !MaySaveUnderMaskName(FileName, target)) return rcFailed;
  FDocuments->SaveCopyAndClose(target);
  if (byMask) ++FSavedByMask;
  return rcSuccess;
}

// The new file lies in the processed file's folder, and nothing that lay
// under its name before is lost: it is kept under a backup name first.
bool TMSExcelFennick::MaySaveUnderMaskName(const std::string& FileName, const std::string& Target) {
  const std::size_t folderLength = FileName.size() - win::NameOf(FileName).size();
  if (!IsNameInItsFolder(std::string_view(Target).substr(folderLength))) return false;
  return KeepEntryUnderMaskName(FileName, Target);
}
