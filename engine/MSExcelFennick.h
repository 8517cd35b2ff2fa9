// The engine object of one run: a hidden application instance holding the
// translation table for the whole run, another that opens each document in
// turn, and the per-file pipeline between them.  It shows nothing and logs
// nothing: every failure becomes a result code, a step code or a false
// result.
//
// Order of use, all on the thread that created the object: OpenTable,
// CheckTable, StartExcel, then ProcessFile once per file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseReplacer.h"
#include "ExcelModule.h"

// Steps of the pipeline (FStep); 60 to 68 are the table reader's own.
inline constexpr std::int32_t psStart = 1;           // table check begun, or file tested
inline constexpr std::int32_t psTableRewound = 2;
inline constexpr std::int32_t psInstanceChecked = 3;  // instance with a workbook left open replaced
inline constexpr std::int32_t psOpening = 4;
inline constexpr std::int32_t psOpened = 5;
inline constexpr std::int32_t psReadingRow = 6;
inline constexpr std::int32_t psApplyingRow = 7;
inline constexpr std::int32_t psBackup = 8;
inline constexpr std::int32_t psSaving = 9;

// One row of the translation table as the table reader gave it.
struct TTableRow {
  std::u16string Find;
  std::u16string Replace;
  TFormating FindFormat;
  TFormating ReplaceFormat;
};

class TMSExcelFennick : public TBaseReplacer {
 public:
  TMSExcelFennick(vcl::TThread* Owner, bool Backup, const std::string& Mask,
                  std::uint32_t SearchFlags, std::uint32_t FormatFlags);
  ~TMSExcelFennick() override;

  // Opens the table file in the table's own instance (started when there is
  // none); on failure that instance is freed again.
  bool OpenTable(const std::string& FileName);
  // Reads every row once, formats included, and keeps the rows for every
  // file of the run; false with FStep, FErrorRow and FErrorCol naming the
  // step and cell that failed.
  bool CheckTable();
  // Starts the documents' instance when there is none.
  bool StartExcel();
  // Runs the table over one workbook: rcFailed, rcSuccess, rcUnchanged or
  // rcProtected, with FStep, FFileSize and FReplaceCount left behind.  A
  // failure while the workbook is closed at the end passes to the caller.
  std::int32_t ProcessFile(const std::string& FileName);
  // Frees the documents' instance; false when closing or quitting failed.
  bool StopExcel();
  // Frees the table's instance; failures are swallowed.
  void CloseTable();

  std::unique_ptr<TExcelObject> FDocuments;
  std::unique_ptr<TExcelObject> FTable;
  std::int32_t FRowCount = 0;       // table rows counted by CheckTable
  std::string FMask;                // name mask of the save-by-mask mode
  std::int32_t FStep = 0;
  std::uint32_t FSearchFlags = 0;
  std::uint32_t FFormatFlags = 0;
  std::int32_t FErrorRow = 0;       // the faulty table cell after a failed check
  std::int32_t FErrorCol = 0;
  // Files of this run saved under a name from the mask so far; the next
  // such file takes the counter position FSavedByMask + 1.
  std::int32_t FSavedByMask = 0;

  // Called on the worker thread after each table row is read in ProcessFile.
  std::function<void(TMSExcelFennick& Sender, std::int32_t Percent)> OnProgress;

 private:
  std::int32_t ApplyRows();
  std::int32_t SaveResult(const std::string& FileName);
  bool MaySaveUnderMaskName(const std::string& FileName, const std::string& Target);
  void ReplaceInstanceHoldingWorkbook();
  void ReportProgress(std::int32_t RowsRead);
  bool NextRow(std::size_t Index, TTableRow& Scratch, const TTableRow*& Row);
  void ApplyRow(const TTableRow& Row);

  // The rows CheckTable read: the table's instance works on a copy that
  // nothing writes to, so they stay what a new read would give, and each
  // file is spared reading the whole table again through automation.
  std::vector<TTableRow> FRows;
  bool FRowsKept = false;
};
