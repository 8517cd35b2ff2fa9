// Workbook, and Workbooks: the workbooks open in an instance.
#pragma once

#include <memory>
#include <string>

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

// A declaration is enough here, because the private helpers take a MemberCall only by reference.
class MemberCall;

// Holds its workbook weakly through the target, so a WorkbookObject never keeps a closed workbook
// alive, and every member fails once the workbook is gone.
class WorkbookObject final : public ole::IDispatch {
 public:
  explicit WorkbookObject(WorkbookTarget workbook);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  ole::Variant Close(const MemberCall& call);
  void SaveTo(const std::string& path, bool asItself);
  ole::Variant ActiveSheet();

  WorkbookTarget workbook_;
};

// Holds the instance strongly and no workbook, so it keeps working whether any workbooks are open
// or none are.
class WorkbooksObject final : public ole::IDispatch {
 public:
  explicit WorkbooksObject(std::shared_ptr<Instance> instance);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  std::shared_ptr<Instance> instance_;
};

}  // namespace sheet
