/*
 * Serves only Font, as a get, returning a FontObject limited to this span after Book is resolved
 * and its result dropped.
 */
#include "CharactersObject.h"

#include <memory>

#include "FontObject.h"
#include "MemberCall.h"

namespace sheet {

CharactersObject::CharactersObject(CellTarget cell, CharacterSpan span)
    : cell_(std::move(cell)), span_(span) {}

ole::Variant CharactersObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                        std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (!call.Is("Font")) call.UnknownMember();
  call.RequireGet();
  cell_.Book();
  return ole::Variant(std::make_shared<FontObject>(cell_, span_));
}

}  // namespace sheet
