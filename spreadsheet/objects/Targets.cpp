/*
 * Builds the targets that automation objects hold, and answers the questions that need a
 * workbook's sheets or cells.
 */
#include "Targets.h"

#include "Instance.h"
#include "SpreadsheetError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

WorkbookTarget::WorkbookTarget(std::shared_ptr<Instance> instance, std::weak_ptr<Workbook> workbook)
    : instance_(std::move(instance)), workbook_(std::move(workbook)), book_(workbook_.lock().get()) {}

void WorkbookTarget::FailClosed() {
  Fail(kDisconnected, "The workbook has been closed; its objects can no longer be used");
}

SheetTarget::SheetTarget(const WorkbookTarget& workbook, Worksheet& worksheet)
    : WorkbookTarget(workbook), worksheet_(&worksheet) {}

bool SheetTarget::IsActive() const {
  Workbook& workbook = Book();
  // The active tab can be a sheet that is not a worksheet, for which SheetAtTab gives null; that
  // never equals worksheet_, so this sheet reads as not active.
  return workbook.SheetAtTab(workbook.ActiveTab()) == worksheet_;
}

CellTarget::CellTarget(const SheetTarget& sheet, CellPos pos) : SheetTarget(sheet), pos_(pos) {}

// Each call checks through Book that the workbook is still open, then builds a fresh Cell from the
// workbook, sheet and position.
Cell CellTarget::Resolve() const { return Cell(Book(), Sheet(), pos_); }

}  // namespace sheet
