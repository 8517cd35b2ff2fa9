/*
 * Implements the automation variant's conversions between numbers, text, booleans, currency and
 * dates, and forwards its late-bound calls to the IDispatch it holds. Each conversion switches on
 * type_ and reads the alternative of value_ that the constructors chose for that code: Smallint,
 * Integer and Error share the int32 slot; Single, Double and Date share the double slot; Int64 and
 * Currency share the int64 slot. Text becomes a number only through ParseNumber. Every failure
 * leaves as an AutomationError through TypeMismatch or Overflow. Dates count days from 30 December
 * 1899 and map to civil dates through DaysFromCivil and CivilFromDays.
 */
#include "Variant.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "Dispatch.h"
#include "system/NumberFormat.h"
#include "system/TextCodec.h"

namespace ole {

namespace {

// The names are indexed by the base type code after the array and by-reference bits are masked
// off, so codes past Unknown, such as 20 for Int64, appear as their number.
[[noreturn]] void TypeMismatch(std::uint16_t from, const char* to) {
  static const char* const names[] = {"Empty",    "Null",   "Smallint", "Integer", "Single",
                                      "Double",   "Currency", "Date",   "OleStr",  "Dispatch",
                                      "Error",    "Boolean", "Variant", "Unknown"};
  const std::uint16_t base = from & varTypeMask;
  const std::string fromName = base < std::size(names) ? names[base] : std::to_string(base);
  throw AutomationError(DISP_E_TYPEMISMATCH,
                        "Could not convert variant of type (" + fromName + ") into type (" + to + ")");
}

[[noreturn]] void Overflow(const char* to) {
  throw AutomationError(DISP_E_OVERFLOW, std::string("Overflow while converting variant to ") + to);
}

bool IsSpace(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A number written as text: sign, digits, one decimal separator ("." or the
// process's own), an exponent.  False for anything else.
bool ParseNumber(std::u16string_view text, double& value) {
  // Example, with ',' as the process's decimal separator: " -1,5e+3 " is trimmed, copied as
  // "-1.5e+3" and parsed to -1500.
  text = Trim(text);
  if (text.empty()) return false;
  const char16_t decimal = win::GetNumberFormat().decimalSeparator;
  std::string ascii;
  bool digits = false;
  bool point = false;
  bool exponent = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch >= u'0' && ch <= u'9') {
      digits = true;
      ascii.push_back(static_cast<char>(ch));
    } else if ((ch == u'+' || ch == u'-') &&
               (i == 0 || (exponent && (text[i - 1] == u'e' || text[i - 1] == u'E')))) {
      // A sign is taken only as the first character or right after the exponent letter, so "1-2"
      // is refused.
      ascii.push_back(static_cast<char>(ch));
    } else if ((ch == u'.' || ch == decimal) && !point && !exponent) {
      point = true;
      ascii.push_back('.');
    } else if ((ch == u'e' || ch == u'E') && digits && !exponent) {
      exponent = true;
      ascii.push_back('e');
    } else {
      return false;
    }
  }
  // Text that ends in the exponent letter or a sign, such as "1e" or "2e-", is refused here, as is
  // text with no digit, such as "+.".
  if (!digits || ascii.back() == 'e' || ascii.back() == '+' || ascii.back() == '-') return false;
  char* end = nullptr;
  value = std::strtod(ascii.c_str(), &end);
  // strtod must consume every copied character, and a value that overflows to infinity, as "1e999"
  // does, counts as no number.
  return end == ascii.c_str() + ascii.size() && std::isfinite(value);
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (win::CharLower(text[i]) != win::CharLower(word[i])) return false;
  }
  return true;
}

// Rounds half to even, as automation conversions of fractions to integers do.
double RoundHalfEven(double value) {
  // The caller's rounding mode is restored afterwards. Under round-to-nearest, nearbyint maps 2.5
  // to 2 and 3.5 to 4.
  const int previous = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(previous);
  return rounded;
}

std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// The general number format: at most 15 significant digits, fixed notation
// unless the exponent is below -4 or at least 15.
std::u16string FormatGeneral(double value, char16_t decimalSeparator) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  char buffer[64];
  // "%.15g" already chooses fixed or exponent notation, and the rest only rewrites the exponent:
  // "1.5e-07" becomes "1.5E-7" and "1e+20" becomes "1E20".
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  std::u16string out;
  const auto e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  for (char ch : mantissa) out.push_back(ch == '.' ? decimalSeparator : static_cast<char16_t>(ch));
  if (e != std::string::npos) {
    out.push_back(u'E');
    std::size_t i = e + 1;
    if (text[i] == '-') out.push_back(u'-');
    if (text[i] == '+' || text[i] == '-') ++i;
    while (i + 1 < text.size() && text[i] == '0') ++i;
    // Leading zeros of the exponent have been skipped, but its last digit is always kept.
    out += Ascii(std::string_view(text).substr(i));
  }
  return out;
}

std::u16string FormatCurrency(std::int64_t tenThousandths) {
  // The magnitude is negated in unsigned arithmetic, so the most negative amount also has one.
  const bool negative = tenThousandths < 0;
  const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                  : static_cast<std::uint64_t>(tenThousandths);
  std::u16string out = negative ? u"-" : u"";
  out += Ascii(std::to_string(magnitude / 10000));
  std::string fraction = std::to_string(magnitude % 10000);
  // Examples: 12345 gives "1" and the fraction "2345"; 5 gives "0" and "0005"; -15000 gives "-1"
  // and "5000", which is trimmed to "5"; 10000 loses its whole fraction and shows "1".
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    out.push_back(win::UserLocaleNumberFormat().decimalSeparator);
    out += Ascii(fraction);
  }
  return out;
}

// A date as the user's locale writes it: the short date, then the time when
// there is one; a value without a date part shows the time alone.
std::u16string FormatDate(double days) {
  const DateParts parts = DecodeDate(days);
  const QLocale locale = QLocale::system();
  // Day zero is 30 December 1899. The time is always written as 24-hour HH:mm:ss whatever the
  // locale, and milliseconds are dropped.
  const bool hasDate = std::trunc(days) != 0;
  const bool hasTime = parts.hour != 0 || parts.minute != 0 || parts.second != 0;
  QString text;
  if (hasDate) text = locale.toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat);
  // The day zero itself is no date: its midnight shows as a time, as
  // Windows writes it.
  if (hasTime || !hasDate) {
    if (!text.isEmpty()) text += u' ';
    text += QTime(parts.hour, parts.minute, parts.second).toString(u"HH:mm:ss");
  }
  return text.toStdU16String();
}

// Days from 1 January 1970 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of a counted year, and each era
  // of 400 years has 146097 days. Example: 1 January 1970 gives y 1969, era 4, year of era 369,
  // day of year 306 and day of era 135080, and 4 × 146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned shifted = m > 2 ? m - 3 : m + 9;
  const unsigned doy = (153 * shifted + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // This inverts DaysFromCivil. The offset moves the count to the March-based epoch, and then the
  // era, year of era, day of year and month are taken off in turn. January and February belong to
  // the next calendar year.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

constexpr std::int64_t kDaysFrom1899To1970 = 25569;

}  // namespace

double EncodeDate(int year, int month, int day, int hour, int minute, int second,
                  int millisecond) {
  // Examples: 1 January 1970 at 12:00 gives 0 + 25569 days plus 0.5, so 25569.5; 29 December 1899
  // at 06:00 gives -1 - 0.25 = -1.25.
  const double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                                        static_cast<unsigned>(day)) +
                                          kDaysFrom1899To1970);
  const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) /
                      86400000.0;
  // Before 30 December 1899 the time still counts forward from midnight,
  // so it is subtracted from a negative day number.
  return days < 0 ? days - time : days + time;
}

DateParts DecodeDate(double days) {
  DateParts parts{};
  const double whole = std::trunc(days);
  // The fraction is taken as a magnitude, so -1.25 reads back as day -1, 29 December 1899, at
  // 06:00.
  double fraction = std::fabs(days - whole);
  // Rounding to the millisecond can reach a whole day: 0.9999999999 becomes 86400000 ms.
  auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
  auto dayNumber = static_cast<std::int64_t>(whole);
  // Rounding carried into the next midnight, which lies forward in time
  // also for a negative day number (its time counts forward too).
  if (ms >= 86400000) {
    ms -= 86400000;
    ++dayNumber;
  }
  CivilFromDays(dayNumber - kDaysFrom1899To1970, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  return parts;
}

Variant::Variant(DispatchPtr object) : type_(varDispatch), value_(std::move(object)) {}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::Error(HRESULT scode) { return Variant(varError, std::int32_t{scode}); }

Variant Variant::Date(double days) { return Variant(varDate, days); }

Variant Variant::Currency(std::int64_t tenThousandths) {
  return Variant(varCurrency, tenThousandths);
}

Variant Variant::FromAnsi(std::string_view text) { return Variant(win::Utf8ToUtf16(text)); }

bool Variant::IsNumeric() const {
  switch (type_) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

double Variant::ToDouble() const {
  switch (type_) {
    case varEmpty: return 0;
    // Automation's true is -1.
    case varBoolean: return std::get<bool>(value_) ? -1 : 0;
    case varSmallint: case varInteger: return std::get<std::int32_t>(value_);
    case varInt64: return static_cast<double>(std::get<std::int64_t>(value_));
    // Currency is held in ten-thousandths, so 15000 becomes 1.5.
    case varCurrency: return static_cast<double>(std::get<std::int64_t>(value_)) / 10000.0;
    case varSingle: case varDouble: case varDate: return std::get<double>(value_);
    case varOleStr: {
      double value = 0;
      if (ParseNumber(std::get<std::u16string>(value_), value)) return value;
      break;
    }
    default: break;
  }
  // Null, Error, Dispatch and text that is no number end here.
  TypeMismatch(type_, "Double");
}

std::int64_t Variant::ToInt64() const {
  switch (type_) {
    case varSmallint: case varInteger: return std::get<std::int32_t>(value_);
    case varInt64: return std::get<std::int64_t>(value_);
    case varBoolean: return std::get<bool>(value_) ? -1 : 0;
    case varEmpty: return 0;
    case varCurrency: {
      // Currency rounds half to even on its own path: 25000 (2.5) gives 2, and 35000 (3.5) gives
      // 4.
      const double units = RoundHalfEven(static_cast<double>(std::get<std::int64_t>(value_)) / 10000.0);
      return static_cast<std::int64_t>(units);
    }
    default: break;
  }
  const double rounded = RoundHalfEven(ToDouble());
  // The bounds are -2^63 inclusive and 2^63 exclusive. A NaN fails both comparisons and also
  // raises overflow.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) Overflow("Int64");
  return static_cast<std::int64_t>(rounded);
}

std::int32_t Variant::ConvertedToInt32() const {
  const std::int64_t value = ToInt64();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    // Example: 3000000000 fits Int64 but raises overflow into Integer.
    Overflow("Integer");
  }
  return static_cast<std::int32_t>(value);
}

bool Variant::ToBool() const {
  if (type_ == varBoolean) return std::get<bool>(value_);
  if (type_ == varOleStr) {
    const auto text = Trim(std::get<std::u16string>(value_));
    if (EqualsIgnoringCase(text, u"true")) return true;
    if (EqualsIgnoringCase(text, u"false")) return false;
  }
  try {
    return ToDouble() != 0;
  } catch (const AutomationError&) {
    TypeMismatch(type_, "Boolean");
  }
}

std::u16string Variant::ToString() const& {
  switch (type_) {
    case varEmpty: return {};
    case varOleStr: return std::get<std::u16string>(value_);
    case varBoolean: return std::get<bool>(value_) ? u"True" : u"False";
    case varSmallint: case varInteger: return Ascii(std::to_string(std::get<std::int32_t>(value_)));
    case varInt64: return Ascii(std::to_string(std::get<std::int64_t>(value_)));
    case varSingle: case varDouble:
      return FormatGeneral(std::get<double>(value_), win::GetNumberFormat().decimalSeparator);
    case varCurrency: return FormatCurrency(std::get<std::int64_t>(value_));
    case varDate: return FormatDate(std::get<double>(value_));
    default: break;
  }
  TypeMismatch(type_, "OleStr");
}

std::u16string Variant::ToString() && {
  // Only a string can be moved out; every other type is formatted by the const overload.
  if (type_ == varOleStr) return std::move(std::get<std::u16string>(value_));
  return std::as_const(*this).ToString();
}

std::string Variant::ToAnsi() const { return win::Utf16ToUtf8(ToString()); }

DispatchPtr Variant::ToDispatch() const {
  // A varDispatch that holds a null pointer returns that null pointer; IsDispatch is what tells
  // the two cases apart.
  if (type_ == varDispatch) return std::get<DispatchPtr>(value_);
  TypeMismatch(type_, "Dispatch");
}

HRESULT Variant::ErrorCode() const {
  if (type_ != varError) TypeMismatch(type_, "Error");
  return std::get<std::int32_t>(value_);
}

double Variant::DateValue() const {
  if (type_ != varDate) TypeMismatch(type_, "Date");
  return std::get<double>(value_);
}

std::int64_t Variant::CurrencyValue() const {
  if (type_ != varCurrency) TypeMismatch(type_, "Currency");
  return std::get<std::int64_t>(value_);
}

std::u16string_view Variant::TextValue() const {
  if (type_ != varOleStr) TypeMismatch(type_, "OleStr");
  return std::get<std::u16string>(value_);
}

void Variant::NoObject(std::string_view member) {
  throw AutomationError(DISP_E_TYPEMISMATCH,
                        "Variant does not reference an automation object (calling " + std::string(member) + ")");
}

Variant Variant::Get(std::string_view member, std::initializer_list<Variant> args) const {
  // Object raises through NoObject, naming the member, when no live object is held.
  return Object(member).Invoke(member, InvokeKind::PropertyGet,
                               std::span<const Variant>(args.begin(), args.size()));
}

Variant Variant::Call(std::string_view member, std::initializer_list<Variant> args) const {
  return Call(member, std::span<const Variant>(args.begin(), args.size()));
}

Variant Variant::Call(std::string_view member, std::span<const Variant> args) const {
  return Object(member).Invoke(member, InvokeKind::Method, args);
}

void Variant::Put(std::string_view member, const Variant& value) const {
  Object(member).Invoke(member, InvokeKind::PropertyPut, std::span<const Variant>(&value, 1));
}

void Variant::Put(std::string_view member, std::initializer_list<Variant> args,
                  const Variant& value) const {
  // The index arguments and the new value are copied into one vector, with the value last, because
  // Invoke takes them as a single span.
  std::vector<Variant> all(args);
  all.push_back(value);
  Object(member).Invoke(member, InvokeKind::PropertyPut, all);
}

bool operator==(const Variant& a, const Variant& b) {
  // The types must match exactly, so Smallint 5 and Integer 5 differ. Objects compare by pointer,
  // and a NaN never equals itself.
  return a.type_ == b.type_ && a.value_ == b.value_;
}

}  // namespace ole
