// Worksheet, and Worksheets: the worksheets of a workbook.
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

// Every member first checks through its target that the instance is running and the workbook is
// still open, before it uses the worksheet.
class WorksheetObject final : public ole::IDispatch {
 public:
  explicit WorksheetObject(SheetTarget sheet);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  void Activate();

  SheetTarget sheet_;
};

// Counts the worksheets of one workbook and hands them out by 1-based position, holding the
// workbook only weakly.
class WorksheetsObject final : public ole::IDispatch {
 public:
  explicit WorksheetsObject(WorkbookTarget workbook);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  WorkbookTarget workbook_;
};

}  // namespace sheet
