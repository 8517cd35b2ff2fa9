// Cells: all cells of a worksheet, reached one by one (Item) or by the
// search (Find).
#pragma once

#include <memory>
#include <string_view>

#include "Targets.h"
#include "automation/Dispatch.h"
#include "text/FindPatterns.h"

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
  // The pattern of the text to find, asked of the instance only when the
  // text or the case rule differs from the last search's: a search step
  // asks for the same search once per cell it finds.
  const CompiledFind& PatternFor(std::u16string_view what, bool matchCase);

  SheetTarget sheet_;
  std::shared_ptr<const CompiledFind> pattern_;
};

}  // namespace sheet
