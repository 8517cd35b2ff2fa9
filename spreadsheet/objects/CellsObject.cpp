/*
 * Serves Item and Find over the cells of one worksheet, and returns each addressed or found cell
 * as a RangeObject on the same SheetTarget. Item checks the position against the package limits
 * before it touches the sheet. Find checks its arguments against Excel's constants, then hands
 * per-cell text and signature callbacks to the worksheet's FindFrom, which walks the cells from
 * the start position. The compiled pattern is kept in pattern_ and reused while the text and the
 * case rule stay the same.
 */
#include "CellsObject.h"

#include <memory>

#include "MemberCall.h"
#include "Instance.h"
#include "RangeObject.h"
#include "SpreadsheetError.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"
#include "package/PackageLimits.h"
#include "text/WildcardPattern.h"

namespace sheet {

namespace {

// Excel's constants for the search's arguments.
constexpr std::int32_t xlValues = -4163;
constexpr std::int32_t xlFormulas = -4123;
constexpr std::int32_t xlWhole = 1;
constexpr std::int32_t xlPart = 2;
constexpr std::int32_t xlByRows = 1;
constexpr std::int32_t xlNext = 1;
// Find rejects longer search texts; a text of exactly 255 is allowed.
constexpr std::size_t kMaxSearchText = 255;

// A missing optional argument takes the given default, and a present one is converted to a 32-bit
// integer.
std::int32_t OptionalInt(const MemberCall& call, std::size_t index, std::int32_t otherwise) {
  const ole::Variant* argument = call.Argument(index);
  return argument ? argument->ToInt32() : otherwise;
}

// A cell of this application is asked directly, as its Row and Column
// would answer; any other object through automation.
CellPos PositionOf(const ole::Variant& range) {
  if (!range.IsDispatch()) Fail(ole::DISP_E_TYPEMISMATCH, "Find: After must be a cell");
  // A RangeObject gives its position straight from its target.
  if (const auto* cell = dynamic_cast<const RangeObject*>(range.ToDispatch().get())) {
    // The result is dropped, so whatever Book checks runs before the position is read.
    cell->Target().Book();
    return cell->Target().Pos();
  }
  // Any other dispatch object answers through its Row and Column properties.
  return CellPos{range.Get("Row").ToInt32(), range.Get("Column").ToInt32()};
}

}  // namespace

CellsObject::CellsObject(SheetTarget sheet) : sheet_(std::move(sheet)) {}

ole::Variant CellsObject::Item(const MemberCall& call) {
  call.RequireGet();
  // Both indexes are 1-based and must lie within the package limits; for example, Item(2, 3) is
  // row 2, column 3.
  const CellPos pos{call.RequiredArgument(0).ToInt32(), call.RequiredArgument(1).ToInt32()};
  if (pos.row < 1 || pos.row > limits::kMaxRows || pos.column < 1 || pos.column > limits::kMaxColumns) {
    Fail("The cell (" + std::to_string(pos.row) + ", " + std::to_string(pos.column) +
         ") lies outside the worksheet");
  }
  // The result is dropped, so whatever Sheet checks runs before the cell object is created.
  sheet_.Sheet();
  return ole::Variant(std::make_shared<RangeObject>(CellTarget(sheet_, pos)));
}

// Find(What, After, LookIn, LookAt, SearchOrder, SearchDirection,
// MatchCase, MatchByte): the next cell by rows after After, wrapping to the
// top; values are searched in the text each cell displays.
ole::Variant CellsObject::Find(const MemberCall& call) {
  call.RequireGet();
  // A text is searched for as it lies in the argument, without a copy.
  const ole::Variant& whatArgument = call.RequiredArgument(0);
  std::u16string converted;
  // A non-text argument, such as a number, is converted into this local string, which what then
  // views; converted must outlive what.
  if (!whatArgument.IsText()) converted = whatArgument.ToString();
  const std::u16string_view what = whatArgument.IsText() ? whatArgument.TextValue() : std::u16string_view(converted);
  // The length is counted in UTF-16 code units.
  if (what.size() > kMaxSearchText) {
    Fail(ole::DISP_E_TYPEMISMATCH, "Find: the text to find is longer than 255 characters");
  }
  const ole::Variant* after = call.Argument(1);
  // Without After, the search starts from row 1, column 1.
  const CellPos start = after ? PositionOf(*after) : CellPos{1, 1};
  // LookIn defaults to xlFormulas and LookAt to xlPart.
  const std::int32_t lookIn = OptionalInt(call, 2, xlFormulas);
  const std::int32_t lookAt = OptionalInt(call, 3, xlPart);
  if (lookIn != xlValues && lookIn != xlFormulas) Fail("Find: LookIn must be xlValues or xlFormulas");
  if (lookAt != xlWhole && lookAt != xlPart) Fail("Find: LookAt must be xlWhole or xlPart");
  // SearchOrder and SearchDirection are accepted only with their default values.
  if (OptionalInt(call, 4, xlByRows) != xlByRows) Fail("Find: only the search by rows is supported");
  if (OptionalInt(call, 5, xlNext) != xlNext) Fail("Find: only the search forwards is supported");
  const ole::Variant* matchCaseArgument = call.Argument(6);
  // MatchCase defaults to false, and MatchByte at index 7 is never read.
  const bool matchCase = matchCaseArgument && matchCaseArgument->ToBool();

  Workbook& workbook = sheet_.Book();
  Worksheet& worksheet = sheet_.Sheet();
  const CompiledFind& compiled = PatternFor(what, matchCase);
  const WildcardPattern& pattern = compiled.pattern;
  const auto textOf = [&](CellPos pos, const pugi::xml_node& node, SearchTexts::Slot slot, std::u16string& out) {
    // A cell that has an XML node is built from it; otherwise it is built from its compact slot.
    const Cell cell = node ? Cell(workbook, worksheet, pos, node) : Cell::HeldCompactly(workbook, worksheet, pos, slot);
    if (lookIn == xlValues) {
      cell.AppendText(out);
    } else {
      out += cell.Formula(FormulaStyle::A1);
    }
  };
  // Only the displayed text of a plain cell is its string as written.
  const auto signatureOf = [&](CellPos pos, const pugi::xml_node& node, SearchTexts::Slot slot) {
    // Cells with an XML node, and every formula search, get no signature.
    if (node || lookIn != xlValues) return std::optional<SignedText>();
    return Cell::HeldCompactly(workbook, worksheet, pos, slot).PlainTextSignature();
  };
  // The search's identity is its text, case rule, whole-cell flag and text kind.
  const SearchMemo::Identity search{
      std::u16string(what), matchCase, lookAt == xlWhole,
      lookIn == xlValues ? SearchTexts::Kind::Shown : SearchTexts::Kind::Formula};
  const auto equals = [&](std::u16string_view text) { return pattern.Equals(text); };
  const auto contains = [&](std::u16string_view text) { return pattern.Contains(text); };
  const std::vector<std::u16string>& runs = compiled.upperRuns;
  const std::uint64_t signature = pattern.Signature();
  // There are two calls because each matcher lambda has its own type. A whole-cell search uses
  // Equals, and a part search uses Contains.
  const auto found = search.wholeCell ? worksheet.FindFrom(start, search, textOf, signatureOf, signature, runs, equals)
                                      : worksheet.FindFrom(start, search, textOf, signatureOf, signature, runs, contains);
  // No match answers with an empty dispatch pointer, not an error.
  if (!found) return ole::Variant(ole::DispatchPtr{});
  return ole::Variant(std::make_shared<RangeObject>(CellTarget(sheet_, *found)));
}

const CompiledFind& CellsObject::PatternFor(std::u16string_view what, bool matchCase) {
  // A new pattern is asked of the instance only when there is none yet, or when the text or the
  // case rule differs.
  if (!pattern_ || pattern_->what != what || pattern_->matchCase != matchCase) {
    pattern_ = sheet_.App().Patterns().For(what, matchCase);
  }
  return *pattern_;
}

ole::Variant CellsObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                   std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (call.Is("Item")) return Item(call);
  if (call.Is("Find")) return Find(call);
  call.UnknownMember();
}

}  // namespace sheet
