/*
 * Serves Color, the one member of a cell's Interior: a get reads the resolved cell's background as
 * a color variant, and a put converts the stored value with RgbArgument and sets it.
 */
#include "InteriorObject.h"

#include "Conversions.h"
#include "MemberCall.h"

namespace sheet {

InteriorObject::InteriorObject(CellTarget cell) : cell_(std::move(cell)) {}

ole::Variant InteriorObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                      std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (!call.Is("Color")) call.UnknownMember();
  // The cell is resolved only after the name check, so an unknown name fails as unknown even when
  // the workbook is closed.
  Cell cell = cell_.Resolve();
  if (!call.IsPut()) return ColorVariant(cell.Interior());
  cell.SetInterior(RgbArgument(call.PutValue()));
  return {};
}

}  // namespace sheet
