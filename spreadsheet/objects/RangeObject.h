// Range of one cell: what Cells.Item, Find and ActiveCell give.
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

// A Range of one cell position. It holds no cell data; each call resolves the position again, so
// it always sees the cell's current content.
class RangeObject final : public ole::IDispatch {
 public:
  explicit RangeObject(CellTarget cell);
  // Gives the held target itself; reading it runs none of the open-workbook checks that a member
  // call does.
  const CellTarget& Target() const { return cell_; }

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  // Reads or writes the cell formula in the given style, depending on whether the call is a put.
  ole::Variant Formula(const class MemberCall& call, FormulaStyle style);
  ole::Variant Characters(const class MemberCall& call);
  void RequireActiveSheet(const char* method) const;

  CellTarget cell_;
};

}  // namespace sheet
