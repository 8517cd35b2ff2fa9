// Font: the font of a cell, or of some of its characters.  A property the
// characters do not share reads as null.
#pragma once

#include <optional>

#include "Targets.h"
#include "automation/Dispatch.h"
#include "model/CellFont.h"

namespace sheet {

class MemberCall;

class FontObject final : public ole::IDispatch {
 public:
  FontObject(CellTarget cell, std::optional<CharacterSpan> span);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  ole::Variant Property(const MemberCall& call) const;
  static FontProps ChangeOf(const MemberCall& call);
  template <typename Project>
  ole::Variant Shared(Project project) const;
  void Apply(const FontProps& change);

  CellTarget cell_;
  std::optional<CharacterSpan> span_;
};

}  // namespace sheet
