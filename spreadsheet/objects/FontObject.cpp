/*
 * Reads and sets font properties of a cell or of a span of its characters. A get goes to Property,
 * which projects one property from every font in the span and returns it only if all agree. A put
 * goes to ChangeOf, which builds a FontProps with only that one field set, and then to Apply,
 * which hands it to ApplyFont. The cell is resolved afresh from cell_ on each call, so the object
 * holds no font state. Unset properties read as defaults: not bold, not italic, the default size
 * and name, black, and no underline.
 */
#include "FontObject.h"

#include <array>
#include <utility>

#include "Conversions.h"
#include "MemberCall.h"
#include "SpreadsheetError.h"
#include "model/Styles.h"
#include "model/Workbook.h"

namespace sheet {

namespace {

// Excel's underline style numbers.
constexpr std::array<std::pair<Underline, std::int32_t>, 5> kUnderlineStyles = {{
    {Underline::None, -4142},
    {Underline::Single, 2},
    {Underline::Double, -4119},
    {Underline::SingleAccounting, 4},
    {Underline::DoubleAccounting, 5},
}};

constexpr double kMinSize = 1;
constexpr double kMaxSize = 409;

// An underline missing from the table reads as -4142, the number for None.
std::int32_t UnderlineStyleNumber(Underline underline) {
  for (const auto& [style, number] : kUnderlineStyles) {
    if (style == underline) return number;
  }
  return -4142;
}

// Only the five numbers in the table are accepted; for example, 2 gives Single and 3 fails.
Underline UnderlineArgument(const ole::Variant& value) {
  const std::int32_t number = value.ToInt32();
  for (const auto& [style, styleNumber] : kUnderlineStyles) {
    if (styleNumber == number) return style;
  }
  Fail("Unable to set the UnderLine property of the Font class: " + std::to_string(number) +
       " is no underline style");
}

}  // namespace

FontObject::FontObject(CellTarget cell, std::optional<CharacterSpan> span)
    : cell_(std::move(cell)), span_(span) {}

// The property's value when every character has the same, else null.
template <typename Project>
ole::Variant FontObject::Shared(Project project) const {
  const Cell cell = cell_.Resolve();
  const CellFonts fonts = FontsOf(cell, span_);
  // FontsOf must return at least one font, since front is taken without a check.
  const auto first = project(fonts.front());
  for (const FontProps& font : fonts) {
    // Any font that differs from the first makes the read null; for example, a span that is only
    // half bold.
    if (!(project(font) == first)) return ole::Variant::Null();
  }
  return ole::Variant(first);
}

void FontObject::Apply(const FontProps& change) {
  Cell cell = cell_.Resolve();
  ApplyFont(cell, span_, change);
}

// A read needs no change made ready: the table reader reads six
// properties of every font it is given.
ole::Variant FontObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                  std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  // Every call that is not a put, of any invoke kind, is treated as a read.
  if (!call.IsPut()) return Property(call);
  Apply(ChangeOf(call));
  return {};
}

ole::Variant FontObject::Property(const MemberCall& call) const {
  if (call.Is("Bold")) return Shared([](const FontProps& f) { return f.bold.value_or(false); });
  if (call.Is("Italic")) return Shared([](const FontProps& f) { return f.italic.value_or(false); });
  if (call.Is("Size")) return Shared([](const FontProps& f) { return f.size.value_or(kDefaultFontSize); });
  if (call.Is("Name")) return Shared([](const FontProps& f) { return f.name.value_or(kDefaultFontName); });
  if (call.Is("Color")) {
    const Palette& palette = cell_.Book().StyleSheet().Colors();
    return Shared([&](const FontProps& f) {
      // A font with no colour resolves against black, and the RGB goes back in Excel's integer
      // form.
      return static_cast<double>(ExcelColorFromRgb(palette.Resolve(f.color.value_or(ColorSpec{}), kBlack)));
    });
  }
  if (call.Is("UnderLine")) {
    return Shared([](const FontProps& f) { return UnderlineStyleNumber(f.underline.value_or(Underline::None)); });
  }
  call.UnknownMember();
}

FontProps FontObject::ChangeOf(const MemberCall& call) {
  FontProps change;
  if (call.Is("Bold")) {
    change.bold = call.PutValue().ToBool();
  } else if (call.Is("Italic")) {
    change.italic = call.PutValue().ToBool();
  } else if (call.Is("Size")) {
    const double size = call.PutValue().ToDouble();
    // The test is negated so that NaN fails too; 1 and 409 themselves are allowed.
    if (!(size >= kMinSize && size <= kMaxSize)) {
      Fail("Unable to set the Size property of the Font class: sizes run from 1 to 409");
    }
    change.size = size;
  } else if (call.Is("Name")) {
    std::u16string name = call.PutValue().ToString();
    // An empty name fails, and any other text is taken as it is.
    if (name.empty()) Fail("Unable to set the Name property of the Font class: no name was given");
    change.name = std::move(name);
  } else if (call.Is("Color")) {
    change.color = ColorSpec::FromRgb(RgbArgument(call.PutValue()));
  } else if (call.Is("UnderLine")) {
    change.underline = UnderlineArgument(call.PutValue());
  } else {
    call.UnknownMember();
  }
  return change;
}

}  // namespace sheet
