/*
 * Serves a sheet's hyperlinks as a 1-based collection, and each hyperlink through its 0-based
 * index into the sheet. The count is read afresh on every call. A HyperlinkObject checks its index
 * again on each use, because the sheet may hold fewer links than when the object was made.
 */
#include "HyperlinksObject.h"

#include <memory>

#include "MemberCall.h"
#include "SpreadsheetError.h"
#include "model/Hyperlinks.h"
#include "model/Worksheet.h"

namespace sheet {

HyperlinksObject::HyperlinksObject(SheetTarget sheet) : sheet_(std::move(sheet)) {}

ole::Variant HyperlinksObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                        std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  call.RequireGet();
  const std::size_t count = sheet_.Sheet().HyperlinkCount();
  if (call.Is("Count")) return ole::Variant(static_cast<std::int32_t>(count));
  if (call.Is("Item")) {
    const std::int32_t index = call.RequiredArgument(0).ToInt32();
    // Item(1) maps to index 0; an index of 0, or one above Count, fails with DISP_E_BADINDEX.
    if (index < 1 || static_cast<std::size_t>(index) > count) {
      Fail(ole::DISP_E_BADINDEX, "Subscript out of range");
    }
    return ole::Variant(std::make_shared<HyperlinkObject>(sheet_, static_cast<std::size_t>(index - 1)));
  }
  call.UnknownMember();
}

HyperlinkObject::HyperlinkObject(SheetTarget sheet, std::size_t index)
    : sheet_(std::move(sheet)), index_(index) {}

ole::Variant HyperlinkObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                       std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (!call.Is("Address")) call.UnknownMember();
  Worksheet& worksheet = sheet_.Sheet();
  // An index that now lies past the end fails as disconnected.
  if (index_ >= worksheet.HyperlinkCount()) Fail(kDisconnected, "The hyperlink no longer exists");
  if (!call.IsPut()) return ole::Variant(HyperlinkAddress(sheet_.Book(), worksheet, index_));
  SetHyperlinkAddress(sheet_.Book(), worksheet, index_, call.PutValue().ToString());
  return {};
}

}  // namespace sheet
