/*
 * Serves a one-cell Range by member name. Each branch checks how it was invoked, reaches the cell
 * through its CellTarget, and returns a value or a child object; the target fails first when the
 * instance has quit or the workbook is closed. Formula and FormulaR1C1 share one get/put path that
 * differs only in style. Characters, Interior and Font hand a copy of the same CellTarget to a new
 * object, which resolves the cell again on each of its own calls.
 */
#include "RangeObject.h"

#include <memory>

#include "CharactersObject.h"
#include "Conversions.h"
#include "FontObject.h"
#include "Instance.h"
#include "InteriorObject.h"
#include "MemberCall.h"
#include "SpreadsheetError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"

namespace sheet {

RangeObject::RangeObject(CellTarget cell) : cell_(std::move(cell)) {}

ole::Variant RangeObject::Formula(const MemberCall& call, FormulaStyle style) {
  Cell cell = cell_.Resolve();
  // A get returns the formula text in the style that was asked for.
  if (!call.IsPut()) return ole::Variant(cell.Formula(style));
  const ole::Variant& value = call.PutValue();
  // A text is written as it lies in the value, without a copy.
  if (value.IsText()) {
    cell.SetFormula(value.TextValue(), style);
  } else {
    // Any value that is not text is turned into text by TextToWrite before it is stored as the
    // formula.
    cell.SetFormula(TextToWrite(value), style);
  }
  return {};
}

// Characters(start, length): start counts from 1; without a length the
// characters run to the end of the text.
ole::Variant RangeObject::Characters(const MemberCall& call) {
  call.RequireGet();
  // Called only for its check, so a quit instance or closed workbook fails here and not later
  // inside the CharactersObject.
  cell_.Book();
  CharacterSpan span;
  if (const ole::Variant* start = call.Argument(0)) {
    const std::int32_t first = start->ToInt32();
    if (first < 1) Fail("Characters: the start must be 1 or more");
    span.start = static_cast<std::size_t>(first - 1);
  }
  // Without a length the span runs to the largest size_t; subtracting start keeps start + length
  // from overflowing. For example, Characters(3) gives start 2 and length max − 2.
  span.length = std::numeric_limits<std::size_t>::max() - span.start;
  if (const ole::Variant* length = call.Argument(1)) {
    const std::int32_t count = length->ToInt32();
    if (count < 0) Fail("Characters: the length must not be negative");
    span.length = static_cast<std::size_t>(count);
  }
  // The span is validated here, but it is not measured against the text, so a start past the end
  // is still accepted.
  return ole::Variant(std::make_shared<CharactersObject>(cell_, span));
}

// A cell becomes active or selected only on the active sheet.
void RangeObject::RequireActiveSheet(const char* method) const {
  if (!cell_.IsActive()) {
    Fail(std::string(method) + " method of Range class failed: the sheet is not the active sheet");
  }
}

ole::Variant RangeObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                   std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (call.Is("Value")) {
    call.RequireGet();
    return VariantOf(cell_.Resolve().Value(), cell_.Book().Date1904());
  }
  if (call.Is("Text")) {
    call.RequireGet();
    return ole::Variant(cell_.Resolve().Text());
  }
  if (call.Is("Formula")) return Formula(call, FormulaStyle::A1);
  if (call.Is("FormulaR1C1")) return Formula(call, FormulaStyle::R1C1);
  if (call.Is("Row")) {
    call.RequireGet();
    // The position is stored in the target, so Book is called only to fail on a closed workbook.
    cell_.Book();
    return ole::Variant(std::int32_t{cell_.Pos().row});
  }
  if (call.Is("Column")) {
    call.RequireGet();
    cell_.Book();
    return ole::Variant(std::int32_t{cell_.Pos().column});
  }
  if (call.Is("Activate")) {
    // The check comes before any change, so a call on an inactive sheet leaves the view untouched.
    RequireActiveSheet("Activate");
    cell_.Sheet().View().Activate(cell_.Pos());
    cell_.Book().NoteShownChange();
    return ole::Variant(true);
  }
  if (call.Is("Select")) {
    RequireActiveSheet("Select");
    cell_.Sheet().View().Select(cell_.Pos());
    cell_.Book().NoteShownChange();
    return ole::Variant(true);
  }
  if (call.Is("Interior")) {
    call.RequireGet();
    cell_.Book();
    return ole::Variant(std::make_shared<InteriorObject>(cell_));
  }
  if (call.Is("Font")) {
    call.RequireGet();
    cell_.Book();
    return ole::Variant(std::make_shared<FontObject>(cell_, std::nullopt));
  }
  if (call.Is("Characters")) return Characters(call);
  // UnknownMember never returns, so no value is needed after it.
  call.UnknownMember();
}

}  // namespace sheet
