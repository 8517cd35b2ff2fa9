// Characters(start, length): some characters of a cell's text, whose font
// can be set apart from the rest.
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"
#include "model/CellFont.h"

namespace sheet {

class CharactersObject final : public ole::IDispatch {
 public:
  CharactersObject(CellTarget cell, CharacterSpan span);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  CellTarget cell_;
  CharacterSpan span_;
};

}  // namespace sheet
