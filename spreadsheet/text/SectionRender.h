// How one chosen section of a number format turns a value into text.
#pragma once

#include <string>
#include <string_view>

#include "FormatCode.h"

namespace sheet {

// What the spreadsheet shows for a date it cannot show.
inline constexpr std::u16string_view kDateOverflowText = u"########";

// `magnitude` is never negative: the caller has chosen the section by the
// sign and adds a minus sign itself where the code asks for one.
std::u16string RenderNumberSection(const FormatSection& section, double magnitude);
// `serial` is the cell's value: days, with the time as the fraction.
std::u16string RenderDateSection(const FormatSection& section, double serial, bool date1904);
std::u16string RenderTextSection(const FormatSection& section, std::u16string_view text);

}  // namespace sheet
