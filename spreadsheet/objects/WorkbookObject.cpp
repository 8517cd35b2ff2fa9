/*
 * Serves Workbook and Workbooks. A WorkbookObject holds a WorkbookTarget, so its calls fail once
 * the instance quits or the workbook closes. Saving and closing go through the Instance, which
 * holds the open workbooks. Workbooks.Add opens a workbook in the instance and wraps it in a new
 * WorkbookObject, and child objects such as Worksheets receive copies of the same target.
 */
#include "WorkbookObject.h"

#include "ApplicationObject.h"
#include "Instance.h"
#include "MemberCall.h"
#include "SpreadsheetError.h"
#include "WorksheetObject.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

WorkbookObject::WorkbookObject(WorkbookTarget workbook) : workbook_(std::move(workbook)) {}

void WorkbookObject::SaveTo(const std::string& path, bool asItself) {
  // Book checks both that the instance is running and that the workbook is open, so a closed
  // workbook fails before Save is reached.
  Workbook& workbook = workbook_.Book();
  workbook_.App().Save(workbook, path, asItself);
}

// Close(SaveChanges, Filename, RouteWorkbook): the workbook is discarded,
// after a save only when SaveChanges says so.
ole::Variant WorkbookObject::Close(const MemberCall& call) {
  Workbook& workbook = workbook_.Book();
  const ole::Variant* saveChanges = call.Argument(0);
  // Only a SaveChanges that converts to true leads to a save; when it is left out or false, the
  // workbook closes without saving.
  if (saveChanges && saveChanges->ToBool()) {
    const ole::Variant* fileName = call.Argument(1);
    // A given Filename takes precedence over the workbook's own name; an empty result fails below
    // instead of saving.
    const std::string path = fileName ? fileName->ToAnsi() : workbook.FullName();
    if (path.empty()) Fail("The workbook has no file name to be saved under");
    // The save is made as the workbook itself (SaveAs), not as a copy, and it finishes before the
    // workbook is closed.
    SaveTo(path, true);
  }
  workbook_.App().Close(workbook);
  return {};
}

ole::Variant WorkbookObject::ActiveSheet() {
  Workbook& workbook = workbook_.Book();
  Worksheet* worksheet = workbook.SheetAtTab(workbook.ActiveTab());
  if (!worksheet) return {};  // a chart sheet or another kind of sheet is active
  return ole::Variant(std::make_shared<WorksheetObject>(SheetTarget(workbook_, *worksheet)));
}

ole::Variant WorkbookObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                      std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  // Every member here is read or called, so a put of any name fails as "cannot be set" before the
  // name is looked up.
  call.RequireGet();
  if (call.Is("Application")) {
    // Called only for the check: the new Application object shares this instance and keeps it
    // alive.
    workbook_.App();
    return ole::Variant(std::make_shared<ApplicationObject>(workbook_.SharedInstance()));
  }
  if (call.Is("Close")) return Close(call);
  if (call.Is("SaveCopyAs")) {
    SaveTo(call.RequiredArgument(0).ToAnsi(), false);
    return {};
  }
  if (call.Is("SaveAs")) {
    SaveTo(call.RequiredArgument(0).ToAnsi(), true);
    return {};
  }
  if (call.Is("Worksheets")) {
    workbook_.Book();
    // Worksheets receives a copy of this target, so it also holds the workbook weakly.
    return ole::Variant(std::make_shared<WorksheetsObject>(workbook_));
  }
  if (call.Is("ActiveSheet")) return ActiveSheet();
  call.UnknownMember();
}

WorkbooksObject::WorkbooksObject(std::shared_ptr<Instance> instance) : instance_(std::move(instance)) {}

// Add(path) makes a new workbook from the file; Add() an empty one.
ole::Variant WorkbooksObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                       std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  call.RequireGet();
  // Workbooks holds the instance directly rather than through a target, so it checks for a quit
  // instance itself.
  instance_->RequireRunning();
  if (call.Is("Count")) return ole::Variant(static_cast<std::int32_t>(instance_->WorkbookCount()));
  if (call.Is("Add")) {
    const ole::Variant* path = call.Argument(0);
    const std::shared_ptr<Workbook> workbook =
        path ? instance_->Open(path->ToAnsi()) : instance_->OpenBlank();
    // The new target holds the workbook weakly; the instance is what keeps the workbook open.
    return ole::Variant(std::make_shared<WorkbookObject>(WorkbookTarget(instance_, workbook)));
  }
  call.UnknownMember();
}

}  // namespace sheet
