// Interior: the background of a cell.
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

class InteriorObject final : public ole::IDispatch {
 public:
  explicit InteriorObject(CellTarget cell);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  CellTarget cell_;
};

}  // namespace sheet
