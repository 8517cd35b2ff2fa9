// Number sections: digit placeholders, the decimal point, thousands
// separators and scaling, percent, the scientific form and fractions.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DecimalNumber.h"
#include "GeneralFormat.h"
#include "SectionRender.h"

namespace sheet {

namespace {

using Kind = FormatTokenKind;
using Tokens = std::vector<FormatToken>;
using Indexes = std::vector<std::size_t>;
// Largest size_t, so a missing position loses every std::min; AnalyseLayout relies on this to find
// where the integer part ends.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// CommaRoles gives each comma token one role. Only Text commas show their own text; Group and
// Scale commas are emptied by SectionText.
enum class CommaRole { Group, Scale, Text };

// Where each part of the number sits among the section's tokens.
struct NumberLayout {
  Indexes integer;      // before the point; the whole part of a fraction
  Indexes fraction;     // after the point
  Indexes exponent;     // after "E+" / "E-"
  Indexes numerator;
  Indexes denominator;
  // Token indexes of the first exponent mark, decimal point and fraction bar, or kNone when a mark
  // is absent.
  std::size_t exponentMark = kNone;
  std::size_t point = kNone;
  std::size_t slash = kNone;
  // Non-zero only when the denominator is written as digits. Zero means ClosestFraction picks the
  // denominator within the digit count of the denominator placeholders.
  int fixedDenominator = 0;  // "# ?/8"
  // Number of leading digits of the literal after the bar that make the denominator; FillFraction
  // blanks this many when no fraction shows.
  int fixedDenominatorLength = 0;
  Indexes fixedDenominatorZeros;  // the "0" placeholders of "# ?/100"
  std::vector<CommaRole> commas;  // by token index
  bool grouping = false;
  // Each scaling comma divides by 1000 and each percent multiplies by 100.
  int scalingCommas = 0;
  int percents = 0;

  bool IsFraction() const { return slash != kNone; }
  bool IsScientific() const { return exponentMark != kNone; }
};

bool IsDigit(const Tokens& tokens, std::size_t index) {
  return index < tokens.size() && tokens[index].kind == Kind::Digit;
}

// A comma between two placeholders groups thousands; commas right after a
// placeholder and before anything else scale the number down by 1000 each;
// any other comma is text.
std::vector<CommaRole> CommaRoles(const Tokens& tokens) {
  // Each run of commas gets one role. In "#,##0" the comma lies between placeholders and groups.
  // In "0,," both commas follow a placeholder with none after, so they scale by a million
  // together. A comma that is first or follows a literal is text.
  std::vector<CommaRole> roles(tokens.size(), CommaRole::Text);
  for (std::size_t i = 0; i < tokens.size();) {
    if (tokens[i].kind != Kind::Comma) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < tokens.size() && tokens[end].kind == Kind::Comma) ++end;
    const bool afterDigit = i > 0 && IsDigit(tokens, i - 1);
    const CommaRole role = !afterDigit          ? CommaRole::Text
                           : IsDigit(tokens, end) ? CommaRole::Group
                                                  : CommaRole::Scale;
    std::fill(roles.begin() + static_cast<std::ptrdiff_t>(i),
              roles.begin() + static_cast<std::ptrdiff_t>(end), role);
    i = end;
  }
  return roles;
}

int LeadingDigitCount(std::u16string_view text) {
  int count = 0;
  while (static_cast<std::size_t>(count) < text.size() && text[static_cast<std::size_t>(count)] >= u'0' &&
         text[static_cast<std::size_t>(count)] <= u'9') {
    ++count;
  }
  return count;
}

// A fraction needs placeholders right before the bar and, after it, either
// placeholders or a fixed denominator written as digits.
bool ReadFraction(const Tokens& tokens, std::size_t slash, NumberLayout& layout) {
  // The placeholders straight before the bar are the numerator. With none, the "/" is not a
  // fraction.
  std::size_t start = slash;
  while (start > 0 && IsDigit(tokens, start - 1)) --start;
  if (start == slash) return false;
  std::size_t end = slash + 1;
  while (IsDigit(tokens, end)) ++end;
  // With no placeholder after the bar, the denominator must be a literal that starts with a
  // nonzero digit, so "?/0" and "?/x" are refused. At most nine digits are read, so stoi cannot
  // overflow.
  if (end == slash + 1) {
    if (end >= tokens.size() || tokens[end].kind != Kind::Literal) return false;
    const std::u16string& text = tokens[end].text;
    const int digits = std::min(LeadingDigitCount(text), 9);
    if (digits == 0 || text[0] == u'0') return false;
    std::string number(text.begin(), text.begin() + digits);
    // "/100" reads as the literal "1" and two zero placeholders.
    if (digits == static_cast<int>(text.size())) {
      for (std::size_t zero = end + 1; IsDigit(tokens, zero) && tokens[zero].text == u"0" &&
                                       number.size() < 9;
           ++zero) {
        layout.fixedDenominatorZeros.push_back(zero);
        number.push_back('0');
      }
    }
    layout.fixedDenominator = std::stoi(number);
    layout.fixedDenominatorLength = digits;
  }
  layout.slash = slash;
  // Every placeholder before the numerator is the whole part, wherever it stands; a point or
  // exponent mark plays no part in a fraction.
  for (std::size_t i = 0; i < start; ++i) {
    if (IsDigit(tokens, i)) layout.integer.push_back(i);
  }
  for (std::size_t i = start; i < slash; ++i) layout.numerator.push_back(i);
  for (std::size_t i = slash + 1; i < end; ++i) layout.denominator.push_back(i);
  return true;
}

void ReadPlaceholders(const Tokens& tokens, NumberLayout& layout) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Only the first exponent mark counts, and a point after it is not a decimal point; any later
    // marks keep their own text through DefaultText.
    if (tokens[i].kind == Kind::Exponent && layout.exponentMark == kNone) layout.exponentMark = i;
    if (tokens[i].kind == Kind::DecimalPoint && layout.point == kNone &&
        layout.exponentMark == kNone) {
      layout.point = i;
    }
    if (tokens[i].kind != Kind::Digit) continue;
    if (layout.exponentMark != kNone) {
      layout.exponent.push_back(i);
    } else if (layout.point != kNone) {
      layout.fraction.push_back(i);
    } else {
      layout.integer.push_back(i);
    }
  }
}

NumberLayout AnalyseLayout(const Tokens& tokens) {
  NumberLayout layout;
  layout.commas = CommaRoles(tokens);
  // A "/" makes a fraction only in a section without an exponent mark and only when ReadFraction
  // accepts it; otherwise the slash shows as text and the placeholders are read as a fixed or
  // scientific number.
  const auto slash = std::find_if(tokens.begin(), tokens.end(),
                                  [](const FormatToken& t) { return t.kind == Kind::Slash; });
  const bool scientific = std::any_of(tokens.begin(), tokens.end(),
                                      [](const FormatToken& t) { return t.kind == Kind::Exponent; });
  const bool fraction = slash != tokens.end() && !scientific &&
                        ReadFraction(tokens, static_cast<std::size_t>(slash - tokens.begin()), layout);
  if (!fraction) ReadPlaceholders(tokens, layout);
  // The integer part ends at the first of point, exponent mark or bar. A Group comma past that
  // point does not turn on grouping.
  const std::size_t integerEnd = std::min({layout.point, layout.exponentMark, layout.slash});
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Kind::Percent) ++layout.percents;
    if (tokens[i].kind != Kind::Comma) continue;
    if (layout.commas[i] == CommaRole::Scale) ++layout.scalingCommas;
    if (layout.commas[i] == CommaRole::Group && i < integerEnd) layout.grouping = true;
  }
  return layout;
}

// "0" fills with a zero, "?" with a blank, and "#" or an empty text with nothing.
std::u16string FillFor(const FormatToken& placeholder) {
  switch (placeholder.text.empty() ? u'#' : placeholder.text[0]) {
    case u'0': return u"0";
    case u'?': return u" ";
    default: return {};
  }
}

// The text of every token, filled in part by part.
class SectionText {
 public:
  // Every token starts with its own text, or with nothing for placeholders and for commas that
  // group or scale; the Fill functions then overwrite the placeholders.
  explicit SectionText(const Tokens& tokens, const NumberLayout& layout)
      : tokens_(tokens), layout_(layout), shown_(tokens.size()) {
    for (std::size_t i = 0; i < tokens.size(); ++i) shown_[i] = DefaultText(i);
  }

  std::u16string& At(std::size_t index) { return shown_[index]; }

  // Digits right-aligned on the placeholders; the first placeholder takes
  // the digits that the others have no room for.
  void AlignRight(const Indexes& placeholders, const std::string& digits, bool grouping) {
    if (placeholders.empty()) return;
    const std::size_t count = placeholders.size();
    const std::size_t positions = std::max(digits.size(), count);
    // Digits go from the most significant down, and positions beyond the placeholder count all
    // land on slot 0. For "12345" on the four placeholders of "#,##0", p=4 and p=3 write "1" and
    // "2" into slot 0, with a comma after "2" since 3%3==0; "3", "4" and "5" then fill slots 1 to
    // 3, giving "12,345".
    for (std::size_t p = positions; p-- > 0;) {
      const std::size_t slot = p >= count ? 0 : count - 1 - p;
      std::u16string& out = shown_[placeholders[slot]];
      const std::u16string piece = p < digits.size()
                                       ? std::u16string(1, static_cast<char16_t>(digits[digits.size() - 1 - p]))
                                       : FillFor(tokens_[placeholders[slot]]);
      out += piece;
      // A blank fill gets a blank separator, so "?" placeholders keep their width; a "#" that
      // shows nothing gets no separator.
      if (grouping && p > 0 && p % 3 == 0 && !piece.empty()) out += piece == u" " ? u" " : u",";
    }
  }

  // Digits left-aligned; a placeholder past the last digit that is not a
  // zero shows its fill ("#" nothing, "?" a blank).
  void AlignLeft(const Indexes& placeholders, const std::string& digits, bool dropTrailingZeros) {
    std::size_t significant = digits.size();
    // Trailing zeros count as absent, so a "#" there shows nothing while a "0" still shows its own
    // zero. Under "0.0#" the fraction "50" shows as ".5".
    if (dropTrailingZeros) {
      while (significant > 0 && digits[significant - 1] == '0') --significant;
    }
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
      std::u16string& out = shown_[placeholders[i]];
      if (i < significant) {
        out = std::u16string(1, static_cast<char16_t>(digits[i]));
      } else {
        out = FillFor(tokens_[placeholders[i]]);
      }
      // The last placeholder takes any digits left over, as when a denominator has more digits
      // than placeholders.
      if (i + 1 == placeholders.size()) {
        for (std::size_t rest = i + 1; rest < significant; ++rest) {
          out.push_back(static_cast<char16_t>(digits[rest]));
        }
      }
    }
  }

  // Keeps the token's width while hiding it; a length of kNone blanks the whole text.
  void Blank(std::size_t index, std::size_t length) {
    std::u16string& out = shown_[index];
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(length, out.size())), u' ');
  }

  std::u16string Joined() const {
    std::u16string text;
    for (const auto& piece : shown_) text += piece;
    return text;
  }

 private:
  std::u16string DefaultText(std::size_t index) const {
    const FormatToken& token = tokens_[index];
    switch (token.kind) {
      case Kind::Literal: case Kind::DecimalPoint: case Kind::Percent: case Kind::Slash:
        return token.text;
      case Kind::Comma:
        return layout_.commas[index] == CommaRole::Text ? token.text : std::u16string();
      default:
        return {};  // placeholders are filled by the parts below
    }
  }

  const Tokens& tokens_;
  const NumberLayout& layout_;
  std::vector<std::u16string> shown_;
};

std::string DigitsOf(long long value) { return std::to_string(value); }

void FillGeneralWords(const Tokens& tokens, SectionText& text, double magnitude) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A General token shows the whole magnitude in General form, apart from the digits the other
    // placeholders show.
    if (tokens[i].kind == Kind::General) text.At(i) = FormatGeneral(magnitude);
  }
}

DecimalNumber Scaled(double magnitude, const NumberLayout& layout) {
  DecimalNumber number = DecimalNumber::FromDouble(magnitude);
  // "0.0%" shifts by +2 and "0,," by -6.
  number.ScaleByPowerOfTen(2 * layout.percents - 3 * layout.scalingCommas);
  return number;
}

void FillFixed(const NumberLayout& layout, SectionText& text, double magnitude) {
  DecimalNumber number = Scaled(magnitude, layout);
  const int decimals = static_cast<int>(layout.fraction.size());
  // Rounding comes before the digits are split, so a carry reaches the integer: 9.96 under "0.0"
  // shows "10.0".
  number.RoundToDecimals(decimals);
  const std::string integer = number.IntegerDigits();
  text.AlignRight(layout.integer, integer, layout.grouping);
  text.AlignLeft(layout.fraction, number.FractionDigits(decimals), true);
  // ".00" has no integer placeholder, yet 12.5 shows as "12.50".
  if (layout.integer.empty() && layout.point != kNone) text.At(layout.point) = WidenAscii(integer) + u".";
}

void FillScientific(const Tokens& tokens, const NumberLayout& layout, SectionText& text,
                    double magnitude) {
  DecimalNumber number = Scaled(magnitude, layout);
  // At least one integer place, so a mantissa without integer placeholders is still placed as one
  // digit.
  const int integerCount = std::max(static_cast<int>(layout.integer.size()), 1);
  const bool hasHash = std::any_of(layout.integer.begin(), layout.integer.end(),
                                   [&](std::size_t i) { return tokens[i].text == u"#"; });
  // "##0.0E+0": with optional placeholders the exponent moves in steps of
  // their count (engineering form); with zeros only, the mantissa fills them.
  const int step = hasHash && integerCount > 1 ? integerCount : 1;
  const int decimals = static_cast<int>(layout.fraction.size());
  int exponent = 0;
  DecimalNumber mantissa = number;
  // With step 1 the exponent leaves integerCount digits before the point: 12345 under "00.0E+0"
  // has value exponent 4, so exponent 3 and mantissa 12.3. With step 3, floor keeps negatives
  // right: 0.0001 (value exponent -4) gets -6 and mantissa 100. Zero skips the loop, with exponent
  // 0.
  while (!number.IsZero()) {
    const int valueExponent = number.ScientificExponent();
    exponent = step > 1 ? static_cast<int>(std::floor(valueExponent / static_cast<double>(step))) * step
                        : valueExponent - (integerCount - 1);
    mantissa = number;
    mantissa.ScaleByPowerOfTen(-exponent);
    mantissa.RoundToDecimals(decimals);
    // The mantissa is accepted once rounding leaves it within the room; otherwise the carried
    // value is placed again.
    if (mantissa.Magnitude() <= (step > 1 ? step : integerCount)) break;
    number = mantissa;  // rounding carried (9.99 became 10.0): place it again
    number.ScaleByPowerOfTen(exponent);
  }
  const std::string integer = mantissa.IntegerDigits();
  text.AlignRight(layout.integer, integer, false);
  text.AlignLeft(layout.fraction, mantissa.FractionDigits(decimals), true);
  if (layout.integer.empty() && layout.point != kNone) text.At(layout.point) = WidenAscii(integer) + u".";

  const std::u16string& mark = tokens[layout.exponentMark].text;
  // "E+" writes "+" for a non-negative exponent; "E-" writes a sign only for a negative one.
  const bool alwaysSigned = mark.size() > 1 && mark[1] == u'+';
  text.At(layout.exponentMark) =
      std::u16string(1, mark[0]) + (exponent < 0 ? u"-" : alwaysSigned ? u"+" : u"");
  // Right-aligned on the exponent placeholders, so under "E+00" an exponent of 5 shows as "05".
  text.AlignRight(layout.exponent, DigitsOf(std::abs(exponent)), false);
}

// The closest fraction with a denominator up to `maxDenominator`, by
// continued fractions: the last convergent that fits, or the best
// semiconvergent between it and the next one.
std::pair<long long, long long> ClosestFraction(double x, long long maxDenominator) {
  // p1/q1 is the last convergent and p0/q0 the one before it. For 0.3333 with at most 9: the
  // convergents are 0/1 and 1/3, and the next partial quotient, 3333, overshoots. The
  // semiconvergent with t=(9-1)/3=2 is 2/7, which is farther off, so 1/3 is returned.
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double rest = x;
  for (int step = 0; step < 64; ++step) {
    const double whole = std::floor(rest);
    // A larger partial quotient would overflow the products, so the last convergent stands.
    if (whole > 1e15) break;
    const auto a = static_cast<long long>(whole);
    const long long p2 = a * p1 + p0;
    const long long q2 = a * q1 + q0;
    if (q2 > maxDenominator) {
      const long long t = (maxDenominator - q0) / q1;
      const long long ps = t * p1 + p0;
      const long long qs = t * q1 + q0;
      const double semiError = std::fabs(x - static_cast<double>(ps) / static_cast<double>(qs));
      const double lastError = std::fabs(x - static_cast<double>(p1) / static_cast<double>(q1));
      return semiError < lastError ? std::pair{ps, qs} : std::pair{p1, q1};
    }
    p0 = p1; q0 = q1; p1 = p2; q1 = q2;
    const double fractional = rest - whole;
    // An exact fraction ends the expansion: 0.5 stops at 1/2.
    if (fractional < 1e-12) break;
    rest = 1.0 / fractional;
  }
  return {p1, q1};
}

// Beyond these a fraction has no digits left to show (and its numerator
// would overflow): the whole number alone shows.
constexpr double kLargestMixedFraction = 1e15;
constexpr double kLargestImproperFraction = 1e11;
// Caps a computed denominator at 9999999.
constexpr std::size_t kMostDenominatorDigits = 7;

struct FractionParts {
  std::string whole;
  std::string numerator;
  std::string denominator;
  // False when the value shows as a whole number; FillFraction then blanks the fraction's room.
  bool fractionShown = true;
};

FractionParts SplitFraction(const NumberLayout& layout, double value) {
  const bool hasWhole = !layout.integer.empty();
  // At or past the limit, a section with a whole part shows the integer alone, with its fraction
  // hidden. A section without one shows the integer over 1.
  if (value >= (hasWhole ? kLargestMixedFraction : kLargestImproperFraction)) {
    const std::string digits = DecimalNumber::FromDouble(value).IntegerDigits();
    return hasWhole ? FractionParts{digits, "0", "1", false} : FractionParts{{}, digits, "1", true};
  }
  const double floorValue = std::floor(value);
  auto whole = static_cast<long long>(floorValue);
  long long numerator = 0;
  long long denominator = layout.fixedDenominator;
  if (denominator > 0) {
    // The fraction is not reduced: 0.3 over 8 gives llround(2.4)=2, shown as 2/8.
    numerator = std::llround((value - floorValue) * static_cast<double>(denominator));
  } else {
    const std::size_t digits = std::min(layout.denominator.size(), kMostDenominatorDigits);
    const auto maxDenominator = static_cast<long long>(std::pow(10.0, static_cast<double>(digits))) - 1;
    std::tie(numerator, denominator) = ClosestFraction(value - floorValue, maxDenominator);
  }
  // Rounding up to a full unit carries into the whole part: 0.97 over 8 gives 8/8, so the whole
  // part grows by one and the numerator becomes 0.
  if (numerator == denominator) {
    ++whole;
    numerator = 0;
  }
  // Without a whole part the fraction is improper: 1.25 under "?/?" gives 5/4.
  if (!hasWhole) return {{}, DigitsOf(numerator + whole * denominator), DigitsOf(denominator), true};
  const bool fractionShown = numerator != 0;
  // A zero whole part is left out before a fraction ("# ?/?" shows 0.5 as " 1/2").
  return {whole == 0 && fractionShown ? std::string() : DigitsOf(whole), DigitsOf(numerator),
          DigitsOf(denominator), fractionShown};
}

void FillFraction(const NumberLayout& layout, SectionText& text, double magnitude) {
  // Only percents scale a fraction, each by 100; scaling commas are not applied here.
  const FractionParts parts = SplitFraction(layout, magnitude * std::pow(100.0, layout.percents));
  text.AlignRight(layout.integer, parts.whole, layout.grouping);
  text.AlignRight(layout.numerator, parts.numerator, false);
  // A written denominator keeps its literal text, so only a computed one is filled in,
  // left-aligned.
  if (layout.fixedDenominator == 0) text.AlignLeft(layout.denominator, parts.denominator, false);
  // The zero placeholders that extend a written denominator always show "0".
  for (const std::size_t i : layout.fixedDenominatorZeros) text.At(i).assign(1, u'0');
  if (parts.fractionShown) return;
  // A whole number keeps the fraction's room, blank, so that the whole
  // numbers of a column line up with the mixed ones.
  for (std::size_t i = layout.numerator.front(); i <= layout.slash; ++i) text.Blank(i, kNone);
  for (const std::size_t i : layout.denominator) text.Blank(i, kNone);
  if (layout.fixedDenominator > 0) {
    // Only the denominator digits at the start of the literal are blanked; any text after them in
    // that literal still shows.
    text.Blank(layout.slash + 1, static_cast<std::size_t>(layout.fixedDenominatorLength));
  }
  for (const std::size_t i : layout.fixedDenominatorZeros) text.Blank(i, kNone);
}

}  // namespace

std::u16string RenderNumberSection(const FormatSection& section, double magnitude) {
  const Tokens& tokens = section.tokens;
  // The tokens are read once into a layout. AnalyseLayout never marks both a fraction and an
  // exponent, so exactly one filler below writes the digits, after any General tokens.
  const NumberLayout layout = AnalyseLayout(tokens);
  SectionText text(tokens, layout);
  FillGeneralWords(tokens, text, magnitude);
  if (layout.IsFraction()) {
    FillFraction(layout, text, magnitude);
  } else if (layout.IsScientific()) {
    FillScientific(tokens, layout, text, magnitude);
  } else {
    FillFixed(layout, text, magnitude);
  }
  return text.Joined();
}

}  // namespace sheet
