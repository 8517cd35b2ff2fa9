#include "Targets.h"

#include "Instance.h"
#include "SpreadsheetError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

WorkbookTarget::WorkbookTarget(std::shared_ptr<Instance> instance, std::weak_ptr<Workbook> workbook)
    : instance_(std::move(instance)), workbook_(std::move(workbook)), book_(workbook_.lock().get()) {}

Instance& WorkbookTarget::App() const {
  instance_->RequireRunning();
  return *instance_;
}

Workbook& WorkbookTarget::Book() const {
  App();
  if (workbook_.expired()) Fail(kDisconnected, "The workbook has been closed; its objects can no longer be used");
  // The instance holds the workbook for as long as it is open, so the
  // reference stays valid beyond this call.
  return *book_;
}

SheetTarget::SheetTarget(const WorkbookTarget& workbook, Worksheet& worksheet)
    : WorkbookTarget(workbook), worksheet_(&worksheet) {}

Worksheet& SheetTarget::Sheet() const {
  Book();
  return *worksheet_;
}

bool SheetTarget::IsActive() const {
  Workbook& workbook = Book();
  return workbook.SheetAtTab(workbook.ActiveTab()) == worksheet_;
}

CellTarget::CellTarget(const SheetTarget& sheet, CellPos pos) : SheetTarget(sheet), pos_(pos) {}

Cell CellTarget::Resolve() const { return Cell(Book(), Sheet(), pos_); }

}  // namespace sheet
