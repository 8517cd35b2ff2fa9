/*
 * Converts cell values to automation variants, and checks text, number and colour arguments on the
 * way in.
 */
#include "Conversions.h"

#include <utility>

#include "SpreadsheetError.h"
#include "model/NumberText.h"
#include "system/TextCodec.h"

namespace sheet {

namespace {

// CVErr(n) is the SCODE 0x800A0000 + n.
constexpr std::uint32_t kErrorValueBase = 0x800A0000u;
// The largest Excel colour value, 16777215.
constexpr std::int64_t kMaxExcelColor = 0xFFFFFF;

}  // namespace

ole::Variant VariantOf(CellValue value, bool date1904) {
  switch (value.kind) {
    case CellValue::Kind::Empty:
      return {};
    case CellValue::Kind::Number: {
      double oleDate = 0;
      // A number becomes a date only if the cell is shown as a date and OleDateFromSerial
      // succeeds; otherwise it stays a double.
      if (value.shownAsDate && OleDateFromSerial(value.number, date1904, oleDate)) {
        return ole::Variant::Date(oleDate);
      }
      return ole::Variant(value.number);
    }
    case CellValue::Kind::Text:
      return ole::Variant(std::move(value.text));
    case CellValue::Kind::Boolean:
      return ole::Variant(value.boolean);
    case CellValue::Kind::Error:
      // For example, an errorNumber of 7 gives the code 0x800A0007.
      return ole::Variant::Error(
          ole::Hr(kErrorValueBase + static_cast<std::uint32_t>(value.errorNumber)));
  }
  // Reached only for a kind the switch does not list.
  return {};
}

std::u16string TextToWrite(const ole::Variant& value) {
  if (value.IsText()) return value.ToString();
  if (value.IsNumeric()) return win::Utf8ToUtf16(NumberText(value.ToDouble()));
  // Booleans are written as the words TRUE and FALSE.
  if (value.BaseType() == ole::varBoolean) return value.ToBool() ? u"TRUE" : u"FALSE";
  return value.ToString();
}

Rgb RgbArgument(const ole::Variant& value) {
  const std::int64_t color = value.ToInt64();
  // Negative values and values above 0xFFFFFF fail instead of being masked.
  if (color < 0 || color > kMaxExcelColor) {
    Fail("The colour " + std::to_string(color) + " is not between 0 and 16777215");
  }
  return RgbFromExcelColor(static_cast<std::uint32_t>(color));
}

// The colour goes back in Excel's integer form, as a double.
ole::Variant ColorVariant(Rgb rgb) { return ole::Variant(static_cast<double>(ExcelColorFromRgb(rgb))); }

}  // namespace sheet
