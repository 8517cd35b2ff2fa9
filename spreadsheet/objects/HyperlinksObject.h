// HyperLinks: the hyperlinks of a worksheet, and one of them (Hyperlink).
#pragma once

#include "Targets.h"
#include "automation/Dispatch.h"

namespace sheet {

// Serves only Count and Item, both as gets.
class HyperlinksObject final : public ole::IDispatch {
 public:
  explicit HyperlinksObject(SheetTarget sheet);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  SheetTarget sheet_;
};

// Serves only Address, which can be read and written.
class HyperlinkObject final : public ole::IDispatch {
 public:
  HyperlinkObject(SheetTarget sheet, std::size_t index);

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  SheetTarget sheet_;
  // The 0-based position among the sheet's hyperlinks, fixed when the object is made; it is not
  // updated if links before it are removed.
  std::size_t index_;
};

}  // namespace sheet
