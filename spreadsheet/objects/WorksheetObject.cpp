/*
 * Serves Worksheet and Worksheets. Both hold targets whose accessors fail once the instance quits
 * or the workbook closes, and both accept only gets and method calls. A WorksheetObject passes its
 * SheetTarget to the Cells and HyperLinks objects. Worksheets.Item builds a SheetTarget from its
 * own WorkbookTarget and the worksheet at a 1-based position.
 */
#include "WorksheetObject.h"

#include <memory>

#include "CellsObject.h"
#include "HyperlinksObject.h"
#include "Instance.h"
#include "MemberCall.h"
#include "SpreadsheetError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

WorksheetObject::WorksheetObject(SheetTarget sheet) : sheet_(std::move(sheet)) {}

void WorksheetObject::Activate() {
  Worksheet& worksheet = sheet_.Sheet();
  // A hidden sheet cannot become active; nothing has changed yet when this check fails.
  if (worksheet.Hidden()) Fail("Activate method of Worksheet class failed: the sheet is hidden");
  Workbook& workbook = sheet_.Book();
  workbook.Activate(worksheet);
  // Activating a sheet also makes its workbook the instance's active one.
  sheet_.App().MakeActive(workbook);
}

ole::Variant WorksheetObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                       std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  call.RequireGet();
  if (call.Is("ProtectContents")) return ole::Variant(sheet_.Sheet().ProtectContents());
  if (call.Is("Index")) {
    // The tab position counts from 0 and Index counts from 1, so the first tab gives 1.
    return ole::Variant(static_cast<std::int32_t>(sheet_.Book().TabOf(sheet_.Sheet()) + 1));
  }
  if (call.Is("Activate")) {
    Activate();
    return {};
  }
  if (call.Is("Cells")) {
    // Called only for its check, so Cells on a closed workbook fails here and not later inside the
    // child object.
    sheet_.Sheet();
    return ole::Variant(std::make_shared<CellsObject>(sheet_));
  }
  if (call.Is("HyperLinks")) {
    sheet_.Sheet();
    return ole::Variant(std::make_shared<HyperlinksObject>(sheet_));
  }
  call.UnknownMember();
}

WorksheetsObject::WorksheetsObject(WorkbookTarget workbook) : workbook_(std::move(workbook)) {}

ole::Variant WorksheetsObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                        std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  call.RequireGet();
  Workbook& workbook = workbook_.Book();
  if (call.Is("Count")) return ole::Variant(static_cast<std::int32_t>(workbook.WorksheetCount()));
  if (call.Is("Item")) {
    const std::int32_t index = call.RequiredArgument(0).ToInt32();
    // Item accepts 1 through WorksheetCount; for example, Item(0), or Item(3) with two worksheets,
    // fails with a bad-index error.
    if (index < 1 || static_cast<std::size_t>(index) > workbook.WorksheetCount()) {
      Fail(ole::DISP_E_BADINDEX, "Subscript out of range");
    }
    Worksheet& worksheet = workbook.WorksheetAt(static_cast<std::size_t>(index - 1));
    return ole::Variant(std::make_shared<WorksheetObject>(SheetTarget(workbook_, worksheet)));
  }
  call.UnknownMember();
}

}  // namespace sheet
