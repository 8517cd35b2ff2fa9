/*
 * Answers automation calls on the application object. DoInvoke first checks that the instance is
 * still running. It serves the three boolean flags for both get and put, and every other member
 * only as a get. The flags live on the shared Instance, so every ApplicationObject over that
 * instance sees the same values. Cells and ActiveCell look up the active sheet of the active
 * workbook at the moment of the call, so the objects they return are bound to whatever was active
 * then.
 */
#include "ApplicationObject.h"

#include "CellsObject.h"
#include "Instance.h"
#include "MemberCall.h"
#include "RangeObject.h"
#include "SpreadsheetError.h"
#include "WorkbookObject.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

ApplicationObject::ApplicationObject(std::shared_ptr<Instance> instance) : instance_(std::move(instance)) {}

// Anything other than a put reads the flag. A put converts its value to bool, stores it through
// the reference into the instance, and returns an empty variant.
ole::Variant ApplicationObject::Flag(const MemberCall& call, bool& flag) {
  if (!call.IsPut()) return ole::Variant(flag);
  flag = call.PutValue().ToBool();
  return {};
}

// Cells and ActiveCell belong to the active sheet of the active workbook.
ole::Variant ApplicationObject::Cells() {
  const std::shared_ptr<Workbook> workbook = instance_->ActiveWorkbook();
  // This is null when no workbook is open or when SheetAtTab gives no sheet for the active tab.
  Worksheet* worksheet = workbook ? workbook->SheetAtTab(workbook->ActiveTab()) : nullptr;
  if (!worksheet) Fail("Cells: there is no active worksheet");
  return ole::Variant(std::make_shared<CellsObject>(SheetTarget(WorkbookTarget(instance_, workbook), *worksheet)));
}

ole::Variant ApplicationObject::ActiveCell() {
  const std::shared_ptr<Workbook> workbook = instance_->ActiveWorkbook();
  Worksheet* worksheet = workbook ? workbook->SheetAtTab(workbook->ActiveTab()) : nullptr;
  // Unlike Cells, a missing sheet is not an error here: ActiveCell answers with an empty dispatch
  // pointer.
  if (!worksheet) return ole::Variant(ole::DispatchPtr{});
  const SheetTarget sheet(WorkbookTarget(instance_, workbook), *worksheet);
  return ole::Variant(std::make_shared<RangeObject>(CellTarget(sheet, worksheet->View().ActiveCell())));
}

ole::Variant ApplicationObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                         std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  // Every member, the flags included, passes this check before it is matched.
  instance_->RequireRunning();
  if (call.Is("DisplayAlerts")) return Flag(call, instance_->displayAlerts);
  if (call.Is("AskToUpdateLinks")) return Flag(call, instance_->askToUpdateLinks);
  if (call.Is("Visible")) return Flag(call, instance_->visible);
  // The flags above accept puts, but the members below are served only as gets.
  call.RequireGet();
  if (call.Is("Workbooks")) return ole::Variant(std::make_shared<WorkbooksObject>(instance_));
  if (call.Is("Quit")) {
    instance_->Quit();
    return {};
  }
  if (call.Is("Cells")) return Cells();
  if (call.Is("ActiveCell")) return ActiveCell();
  // A name not matched above ends here.
  call.UnknownMember();
}

}  // namespace sheet
