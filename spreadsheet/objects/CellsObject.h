// Cells: all cells of a worksheet, reached one by one (Item) or by the
// search (Find).
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

class MemberCall;

class CellsObject final : public ole::IDispatch {
 public:
  explicit CellsObject(SheetTarget sheet);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  ole::Variant Item(const MemberCall& call);
  ole::Variant Find(const MemberCall& call);

  SheetTarget sheet_;
};

}  // namespace sheet
