// An automation variant: a value with its automation type code, converted
// by the automation rules, and the late-bound calls on one that holds an
// automation object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "AutomationError.h"

namespace ole {

// Automation type codes.
enum VarType : std::uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varDispatch = 9,
  varError = 10,
  varBoolean = 11,
  varVariant = 12,
  varUnknown = 13,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

class IDispatch;
using DispatchPtr = std::shared_ptr<IDispatch>;

class Variant {
 public:
  Variant() noexcept = default;  // empty
  Variant(bool value) : type_(varBoolean), value_(value) {}
  Variant(std::int16_t value) : type_(varSmallint), value_(std::int32_t{value}) {}
  Variant(std::int32_t value) : type_(varInteger), value_(value) {}
  Variant(std::int64_t value) : type_(varInt64), value_(value) {}
  Variant(float value) : type_(varSingle), value_(double{value}) {}
  Variant(double value) : type_(varDouble), value_(value) {}
  Variant(std::u16string value) : type_(varOleStr), value_(std::move(value)) {}
  Variant(std::u16string_view value) : Variant(std::u16string(value)) {}
  Variant(const char16_t* value) : Variant(std::u16string(value)) {}
  Variant(DispatchPtr object);
  Variant(const char*) = delete;  // 8-bit text must say so: use FromAnsi

  static Variant Null();
  // An error value with its SCODE (VT_ERROR).
  static Variant Error(HRESULT scode);
  // An automation date: days since 30 December 1899, time as the fraction.
  static Variant Date(double days);
  // A currency amount in ten-thousandths.
  static Variant Currency(std::int64_t tenThousandths);
  // 8-bit text of the system code page, as a wide string.
  static Variant FromAnsi(std::string_view text);

  // The full type code and the code without the array and by-reference bits.
  std::uint16_t Type() const { return type_; }
  std::uint16_t BaseType() const { return type_ & varTypeMask; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
  // Holds an automation object (not a nil one).  Inline, with ToInt32's
  // way for an integer and the object a call goes to: every late-bound
  // call asks for them.
  bool IsDispatch() const {
    const auto* object = std::get_if<DispatchPtr>(&value_);
    return type_ == varDispatch && object && *object;
  }
  bool IsNumeric() const;
  bool IsText() const { return type_ == varOleStr; }

  // Conversions by the automation rules.  Each raises AutomationError with
  // DISP_E_TYPEMISMATCH when the value has no such form (null, an error
  // value, text that is no number, an object), DISP_E_OVERFLOW when it
  // does not fit.
  std::int32_t ToInt32() const {
    if (type_ == varInteger) {
      if (const auto* value = std::get_if<std::int32_t>(&value_)) return *value;
    }
    return ConvertedToInt32();
  }
  std::int64_t ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  // Text: empty gives the empty text; numbers in the general format with at
  // most 15 significant digits and the process's decimal separator; dates,
  // currency and booleans as the user's locale writes them.
  std::u16string ToString() const&;
  // The same, from a value about to be dropped: a string is moved out.
  std::u16string ToString() &&;
  std::string ToAnsi() const;  // ToString in the system code page
  DispatchPtr ToDispatch() const;

  // The raw values, for code that has checked the type already.
  HRESULT ErrorCode() const;           // varError
  double DateValue() const;            // varDate
  std::int64_t CurrencyValue() const;  // varCurrency, in ten-thousandths
  std::u16string_view TextValue() const;  // varOleStr, read in place

  // Late-bound calls on the object this variant holds; the member name is
  // matched without regard to case.  Raise AutomationError when the variant
  // holds no object or the call fails.
  Variant Get(std::string_view member, std::initializer_list<Variant> args = {}) const;
  Variant Call(std::string_view member, std::initializer_list<Variant> args = {}) const;
  // The same with arguments that the caller keeps between calls.
  Variant Call(std::string_view member, std::span<const Variant> args) const;
  void Put(std::string_view member, const Variant& value) const;
  void Put(std::string_view member, std::initializer_list<Variant> args, const Variant& value) const;

  // Same type and the same value (objects: the same object).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  Variant(std::uint16_t type, std::int32_t value) : type_(type), value_(value) {}
  Variant(std::uint16_t type, std::int64_t value) : type_(type), value_(value) {}
  Variant(std::uint16_t type, double value) : type_(type), value_(value) {}

  IDispatch& Object(std::string_view member) const {
    if (!IsDispatch()) NoObject(member);
    return *std::get<DispatchPtr>(value_);
  }
  [[noreturn]] static void NoObject(std::string_view member);
  std::int32_t ConvertedToInt32() const;

  std::uint16_t type_ = varEmpty;
  std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::u16string,
               DispatchPtr>
      value_;
};

// The automation date of a civil date and time, and back.
double EncodeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0);
struct DateParts {
  int year, month, day, hour, minute, second, millisecond;
};
DateParts DecodeDate(double days);

}  // namespace ole
