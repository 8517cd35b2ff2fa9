#include "NumberFormatter.h"

#include <algorithm>
#include <cmath>

#include "FormatCode.h"
#include "GeneralFormat.h"
#include "SectionRender.h"

namespace sheet {

namespace {

using Kind = FormatTokenKind;

// The section a number goes through, and whether a minus sign goes in
// front.  A section meant for negative values shows them without a sign
// (the code writes the sign it wants): the second section of a plain code,
// and any section whose condition chose the value ("[<-25]0;[>25]0;0"
// shows -26 as "26").  A sole section and a conditional code's section for
// all other values put the minus sign in front (-1 shows as "-1" there).
struct SectionChoice {
  const FormatSection* section = nullptr;
  bool minus = false;
};

bool IsTextOnly(const FormatSection& section);

// The fourth section, and a last one that holds only text ("0;@"), are for
// text only.
std::size_t NumberSectionCount(const std::vector<FormatSection>& sections) {
  std::size_t count = std::min<std::size_t>(sections.size(), 3);
  if (count > 1 && IsTextOnly(sections[count - 1])) --count;
  return count;
}

// [>=100]0;[<0]0;0: the first section whose condition holds; the first
// section without a condition takes every other value.
SectionChoice ChooseByCondition(const std::vector<FormatSection>& sections, std::size_t count,
                                double value) {
  const FormatSection* fallback = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const FormatSection& section = sections[i];
    if (!section.condition.IsSet()) {
      if (!fallback) fallback = &section;
    } else if (section.condition.Holds(value)) {
      return {&section, false};
    }
  }
  return {fallback ? fallback : &sections[count - 1], value < 0};
}

SectionChoice ChooseBySign(const std::vector<FormatSection>& sections, std::size_t count,
                           double value) {
  if (count == 1 || value > 0) return {&sections[0], value < 0};
  if (value < 0) return {&sections[1], false};
  return {&sections[count >= 3 ? 2 : 0], false};
}

SectionChoice ChooseSection(const std::vector<FormatSection>& sections, double value) {
  const std::size_t count = NumberSectionCount(sections);
  const bool conditional = std::any_of(sections.begin(),
                                       sections.begin() + static_cast<std::ptrdiff_t>(count),
                                       [](const FormatSection& s) { return s.condition.IsSet(); });
  return conditional ? ChooseByCondition(sections, count, value)
                     : ChooseBySign(sections, count, value);
}

// A number under a text-only section ("@") shows as General.
bool IsTextOnly(const FormatSection& section) {
  return section.hasText && !section.hasDigits && !section.isDate;
}

const FormatSection* TextSection(const std::vector<FormatSection>& sections) {
  if (sections.size() >= 4) return &sections[3];
  const auto found = std::find_if(sections.begin(), sections.end(),
                                  [](const FormatSection& s) { return s.hasText; });
  return found == sections.end() ? nullptr : &*found;
}

}  // namespace

std::u16string RenderTextSection(const FormatSection& section, std::u16string_view text) {
  std::u16string shown;
  for (const FormatToken& token : section.tokens) {
    switch (token.kind) {
      case Kind::TextPlaceholder: case Kind::General: shown += text; break;
      case Kind::Literal: case Kind::Digit: case Kind::DecimalPoint: case Kind::Comma:
      case Kind::Percent: case Kind::Exponent: case Kind::Slash:
        shown += token.text;
        break;
      default: break;  // date parts mean nothing to a text
    }
  }
  return shown;
}

std::u16string FormatNumber(double value, std::u16string_view formatCode, bool date1904) {
  if (!std::isfinite(value)) return u"#NUM!";
  if (value == 0.0) value = 0.0;  // -0 shows as 0
  if (IsGeneralCode(formatCode)) return FormatGeneral(value);
  const std::vector<FormatSection> sections = ParseFormatCode(formatCode);
  const SectionChoice choice = ChooseSection(sections, value);
  const FormatSection& section = *choice.section;
  if (section.isDate) return RenderDateSection(section, value, date1904);
  if (IsTextOnly(section)) return FormatGeneral(value);
  std::u16string text = RenderNumberSection(section, std::fabs(value));
  return choice.minus ? u"-" + text : text;
}

std::u16string FormatText(std::u16string_view text, std::u16string_view formatCode) {
  if (IsGeneralCode(formatCode)) return std::u16string(text);
  const std::vector<FormatSection> sections = ParseFormatCode(formatCode);
  const FormatSection* section = TextSection(sections);
  return section ? RenderTextSection(*section, text) : std::u16string(text);
}

// A section writes its literals and the text once for each placeholder:
// it gives back every text as it is when it gives back the empty text and
// a one-unit text unchanged.
bool ShowsTextAsWritten(std::u16string_view formatCode) {
  if (IsGeneralCode(formatCode)) return true;
  const std::vector<FormatSection> sections = ParseFormatCode(formatCode);
  const FormatSection* section = TextSection(sections);
  return !section || (RenderTextSection(*section, u"").empty() && RenderTextSection(*section, u"a") == u"a");
}

bool IsDateFormat(std::u16string_view formatCode) {
  return !IsGeneralCode(formatCode) && ParseFormatCode(formatCode).front().isDate;
}

}  // namespace sheet
