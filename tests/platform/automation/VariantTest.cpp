/*
 * Tests of Variant's type codes, conversions, text forms and equality, of the automation date
 * arithmetic, and of late-bound calls through the Probe object: thread binding, failure mapping
 * and member name matching. The fixture pins the process number format, so conversions of text do
 * not depend on the machine's locale, and TearDown undoes tests that change it partway through.
 * Conversion failures are read as HRESULTs through AutomationErrorOf.
 */
#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>

#include "AutomationTestSupport.h"
#include "automation/Dispatch.h"
#include "system/NumberFormat.h"

namespace {

using namespace ole;
using testing_support::AutomationErrorOf;

// Every test starts from "." as the decimal separator and leaves it so.
class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { win::SetNumberFormat({u'.', u' '}); }
  // Restores the user's locale, also after tests that switch to a ',' decimal.
  void TearDown() override { win::ResetNumberFormatToLocale(); }
};

TEST_F(VariantTest, TypeCodesAreTheAutomationOnes) {
  struct Case {
    Variant value;
    std::uint16_t type;
  };
  const Case cases[] = {
      {Variant(), 0},
      {Variant::Null(), 1},
      {Variant(std::int16_t{1}), 2},
      {Variant(std::int32_t{1}), 3},
      {Variant(1.0f), 4},
      {Variant(1.0), 5},
      {Variant::Currency(10000), 6},
      {Variant::Date(1.0), 7},
      {Variant(u"text"), 8},
      {Variant(DispatchPtr{}), 9},
      {Variant::Error(Hr(0x800A07FAu)), 10},
      {Variant(true), 11},
      {Variant(std::int64_t{1}), 20},
  };
  // For these plain values, Type and BaseType report the same code.
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.Type(), c.type);
    EXPECT_EQ(c.value.BaseType(), c.type);
  }
  EXPECT_TRUE(Variant().IsEmptyOrNull());
  EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
  EXPECT_FALSE(Variant(DispatchPtr{}).IsDispatch());  // a nil object is no object
  EXPECT_TRUE(Variant(2.0).IsNumeric());
  // Text holding a number is not numeric, though ToInt32 would convert it.
  EXPECT_FALSE(Variant(u"2").IsNumeric());
}

TEST_F(VariantTest, IntegerConversions) {
  struct Case {
    const char* what;
    Variant value;
    std::int32_t expected;
  };
  // Fractions round half to even: 2.5 to 2, 3.5 to 4, -2.5 to -2 and 7.5 to 8. Currency(25000) is
  // 2.5 at a scale of 10000 and also rounds to 2. True converts to -1, and text is trimmed before
  // parsing.
  const Case cases[] = {
      {"empty", Variant(), 0},
      {"true is -1", Variant(true), -1},
      {"false", Variant(false), 0},
      {"half to even, down", Variant(2.5), 2},
      {"half to even, up", Variant(3.5), 4},
      {"negative half", Variant(-2.5), -2},
      {"fraction", Variant(2.6), 3},
      {"currency", Variant::Currency(25000), 2},
      {"text", Variant(u" 42 "), 42},
      {"text with fraction", Variant(u"7.5"), 8},
      {"date", Variant::Date(45351.75), 45352},
      {"int64", Variant(std::int64_t{-7}), -7},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToInt32(), c.expected) << c.what;
  // 2^40 fits ToInt64, though ToInt32 overflows on it below.
  EXPECT_EQ(Variant(std::int64_t{1} << 40).ToInt64(), std::int64_t{1} << 40);
}

TEST_F(VariantTest, ValuesWithoutANumberFailToConvert) {
  struct Case {
    const char* what;
    Variant value;
    HRESULT expected;
  };
  // Null, error values, nil objects and text that is not a plain number are type mismatches;
  // numbers beyond the int32 range are overflows instead.
  const Case cases[] = {
      {"null", Variant::Null(), DISP_E_TYPEMISMATCH},
      {"error value", Variant::Error(Hr(0x800A07E7u)), DISP_E_TYPEMISMATCH},
      {"text", Variant(u"abc"), DISP_E_TYPEMISMATCH},
      {"empty text", Variant(u""), DISP_E_TYPEMISMATCH},
      {"thousands separator", Variant(u"1,000"), DISP_E_TYPEMISMATCH},
      {"object", Variant(DispatchPtr{}), DISP_E_TYPEMISMATCH},
      {"too large", Variant(3e9), DISP_E_OVERFLOW},
      {"int64 too large", Variant(std::int64_t{1} << 40), DISP_E_OVERFLOW},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AutomationErrorOf([&] { c.value.ToInt32(); }), c.expected) << c.what;
  }
  // The other conversions refuse Null too, ToString refuses an error value, and ToBool refuses
  // "yes".
  EXPECT_EQ(AutomationErrorOf([] { Variant::Null().ToDouble(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant::Null().ToString(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant::Error(E_FAIL).ToString(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant::Null().ToBool(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant(u"yes").ToBool(); }), DISP_E_TYPEMISMATCH);
}

TEST_F(VariantTest, DoubleConversionsFollowTheProcessDecimalSeparator) {
  EXPECT_DOUBLE_EQ(Variant(u"1.5").ToDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Variant(u"-2.5E3").ToDouble(), -2500);
  EXPECT_DOUBLE_EQ(Variant(true).ToDouble(), -1);
  EXPECT_DOUBLE_EQ(Variant::Currency(12345).ToDouble(), 1.2345);
  // With '.' as the decimal, the comma is no decimal and the text fails.
  EXPECT_EQ(AutomationErrorOf([] { Variant(u"1,5").ToDouble(); }), DISP_E_TYPEMISMATCH);
  win::SetNumberFormat({u',', u'.'});
  EXPECT_DOUBLE_EQ(Variant(u"1,5").ToDouble(), 1.5);
  // After switching to ',', both forms read as 1.5.
  EXPECT_DOUBLE_EQ(Variant(u"1.5").ToDouble(), 1.5);
  // An exponent without digits, or a second separator, fails.
  EXPECT_EQ(AutomationErrorOf([] { Variant(u"1e").ToDouble(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant(u"1.2.3").ToDouble(); }), DISP_E_TYPEMISMATCH);
}

TEST_F(VariantTest, BooleanConversions) {
  // Boolean text matches in any case after trimming; numeric text is true when it is not zero.
  EXPECT_TRUE(Variant(u"True").ToBool());
  EXPECT_TRUE(Variant(u" TRUE ").ToBool());
  EXPECT_FALSE(Variant(u"false").ToBool());
  EXPECT_FALSE(Variant(u"0").ToBool());
  EXPECT_TRUE(Variant(u"2").ToBool());
  EXPECT_TRUE(Variant(std::int32_t{-1}).ToBool());
  EXPECT_FALSE(Variant(0.0).ToBool());
  EXPECT_FALSE(Variant().ToBool());
}

TEST_F(VariantTest, DoublesAsTextInTheGeneralFormat) {
  struct Case {
    double value;
    const char16_t* text;
  };
  // Numbers show fifteen significant digits: 1/3 shows fifteen threes, 0.1 + 0.2 shows 0.3 because
  // its binary error lies past them, and a 16-digit whole number rounds to 1.23456789012346E15.
  // The exponent form starts at 1E15 and below 1E-4, so 1e14 and 0.0001 stay plain.
  const Case cases[] = {
      {0, u"0"},
      {42, u"42"},
      {-2.5, u"-2.5"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {2.0 / 3, u"0.666666666666667"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {1e14, u"100000000000000"},
      {1e15, u"1E15"},
      {1e20, u"1E20"},
      {-1e20, u"-1E20"},
      {1.5e300, u"1.5E300"},
      {0.0001, u"0.0001"},
      {1e-5, u"1E-5"},
      {1.25e-7, u"1.25E-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(Variant(c.value).ToString(), c.text) << c.value;
  win::SetNumberFormat({u',', u'.'});
  EXPECT_EQ(Variant(2.5).ToString(), u"2,5");
  // The mantissa of an exponent form uses the decimal separator too.
  EXPECT_EQ(Variant(1.5e-7).ToString(), u"1,5E-7");
}

TEST_F(VariantTest, OtherValuesAsText) {
  EXPECT_EQ(Variant().ToString(), u"");
  EXPECT_EQ(Variant(true).ToString(), u"True");
  EXPECT_EQ(Variant(false).ToString(), u"False");
  EXPECT_EQ(Variant(std::int32_t{-17}).ToString(), u"-17");
  EXPECT_EQ(Variant(std::int64_t{1} << 40).ToString(), u"1099511627776");
  EXPECT_EQ(Variant(u"wide").ToString(), u"wide");
  // Currency is shown with the user locale's decimal, not the one SetUp put in place, hence the
  // separator is read back from the locale.
  const char16_t localeDecimal = win::UserLocaleNumberFormat().decimalSeparator;
  EXPECT_EQ(Variant::Currency(12345).ToString(), std::u16string(u"1") + localeDecimal + u"2345");
  EXPECT_EQ(Variant::Currency(-25000).ToString(), std::u16string(u"-2") + localeDecimal + u"5");
  // A whole currency amount shows no fraction.
  EXPECT_EQ(Variant::Currency(30000).ToString(), u"3");
  EXPECT_EQ(Variant::Date(0.25).ToString(), u"06:00:00");  // a time without a date
  EXPECT_EQ(Variant::Date(0).ToString(), u"00:00:00");  // day zero at midnight: a time too
  // FromAnsi and ToAnsi are each other's inverse for this text.
  EXPECT_EQ(Variant::FromAnsi("f\xC3\xBCr").ToString(), u"f\u00FCr");
  EXPECT_EQ(Variant(u"f\u00FCr").ToAnsi(), "f\xC3\xBCr");
}

TEST_F(VariantTest, RawValuesAndEquality) {
  EXPECT_EQ(Variant::Error(Hr(0x800A07FAu)).ErrorCode(), Hr(0x800A07FAu));
  EXPECT_DOUBLE_EQ(Variant::Date(2.5).DateValue(), 2.5);
  EXPECT_EQ(Variant::Currency(-5).CurrencyValue(), -5);
  // The raw readers refuse values of another type instead of converting them.
  EXPECT_EQ(AutomationErrorOf([] { Variant(1.0).ErrorCode(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant(1.0).DateValue(); }), DISP_E_TYPEMISMATCH);
  EXPECT_TRUE(Variant(1.0) == Variant(1.0));
  EXPECT_FALSE(Variant(1.0) == Variant::Date(1.0));  // same number, other type
  EXPECT_FALSE(Variant(std::int32_t{1}) == Variant(1.0));
  EXPECT_TRUE(Variant::Null() == Variant::Null());
  // Empty and Null are different values.
  EXPECT_FALSE(Variant() == Variant::Null());
}

// A text read in place or taken out of a value being dropped is the text
// a copy gives; a named value read as text keeps its own.
TEST_F(VariantTest, TextReadInPlaceOrTakenOut) {
  const std::u16string longText(200, u'x');
  for (const std::u16string& text : {std::u16string(), std::u16string(u"f\u00FCr"), longText}) {
    Variant value(text);
    EXPECT_EQ(value.TextValue(), text);
    EXPECT_EQ(value.ToString(), text);
    EXPECT_EQ(value.TextValue(), text);  // still there after a copy was made
    // The value is moved from and not read again.
    EXPECT_EQ(std::move(value).ToString(), text);
  }
  // TextValue reads only text: a number or Empty is refused, where ToString would convert it.
  EXPECT_EQ(AutomationErrorOf([] { Variant(1.0).TextValue(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant().TextValue(); }), DISP_E_TYPEMISMATCH);
  // Values of other types give their text whether dropped or not.
  const Variant number(2.5);
  EXPECT_EQ(Variant(number).ToString(), number.ToString());
}

TEST_F(VariantTest, LateBoundCallsNeedAnObject) {
  // Late-bound calls refuse a number, Empty and a nil object alike, with a type mismatch.
  EXPECT_EQ(AutomationErrorOf([] { Variant(1.0).Get("Value"); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant().Call("Quit"); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([] { Variant(DispatchPtr{}).Put("Visible", Variant(false)); }),
            DISP_E_TYPEMISMATCH);
}

TEST(AutomationDates, CivilDatesAndBack) {
  struct Case {
    int year, month, day, hour, minute, second;
    double days;
  };
  // Day 0 is 30 December 1899. 1 March 1900 is 61: 2 days to 1 January, 31 more to 1 February, 28
  // more to 1 March, so no 29 February 1900 is counted. Before day 0 the whole part gives the day
  // and the fraction the time: -36522.5 is noon of day -36522.
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0},
      {1899, 12, 31, 0, 0, 0, 1},
      {1900, 1, 1, 0, 0, 0, 2},
      {1900, 3, 1, 0, 0, 0, 61},
      {2024, 2, 29, 0, 0, 0, 45351},
      {2024, 2, 29, 18, 0, 0, 45351.75},
      {1899, 12, 29, 0, 0, 0, -1},
      {1899, 12, 29, 6, 0, 0, -1.25},  // before the epoch the time still counts forward
      {1800, 1, 1, 12, 0, 0, -36522.5},
      {9999, 12, 31, 0, 0, 0, 2958465},
  };
  for (const Case& c : cases) {
    // Each case is checked both ways, encoding to days and decoding back to parts.
    EXPECT_DOUBLE_EQ(EncodeDate(c.year, c.month, c.day, c.hour, c.minute, c.second), c.days)
        << c.year << "-" << c.month << "-" << c.day;
    const DateParts parts = DecodeDate(c.days);
    EXPECT_EQ(parts.year, c.year) << c.days;
    EXPECT_EQ(parts.month, c.month) << c.days;
    EXPECT_EQ(parts.day, c.day) << c.days;
    EXPECT_EQ(parts.hour, c.hour) << c.days;
    EXPECT_EQ(parts.minute, c.minute) << c.days;
    EXPECT_EQ(parts.second, c.second) << c.days;
  }
}

TEST(AutomationDates, TimesRoundToTheMillisecond) {
  // The 789 milliseconds survive the round trip through the day fraction.
  const DateParts parts = DecodeDate(EncodeDate(2001, 2, 3, 4, 5, 6, 789));
  EXPECT_EQ(parts.hour, 4);
  EXPECT_EQ(parts.minute, 5);
  EXPECT_EQ(parts.second, 6);
  EXPECT_EQ(parts.millisecond, 789);
  // A time a hair before midnight rounds into the next day, not to 24:00.
  const DateParts carried = DecodeDate(0.9999999999999);
  EXPECT_EQ(carried.day, 31);
  EXPECT_EQ(carried.hour, 0);
  // 29 December 1899, a hair before midnight: the next midnight is the
  // epoch's own, which lies forward in time, also from a negative day.
  const DateParts before = DecodeDate(-1.9999999999999);
  EXPECT_EQ(before.month, 12);
  EXPECT_EQ(before.day, 30);
  EXPECT_EQ(before.hour, 0);
  // -0.5 is noon of the epoch's day, like 0.5.
  const DateParts noon = DecodeDate(-0.5);
  EXPECT_EQ(noon.day, 30);
  EXPECT_EQ(noon.hour, 12);
}

// --- the dispatch interface ------------------------------------------------

class Probe : public IDispatch {
 protected:
  // Echo answers its last argument or Empty, Kind the invoke kind as a number, and Join each
  // argument's text followed by ';'. Std and Memory raise non-automation exceptions, and any other
  // name is unknown.
  Variant DoInvoke(std::string_view member, InvokeKind kind,
                   std::span<const Variant> args) override {
    if (SameMember(member, "Echo")) return args.empty() ? Variant() : args.back();
    if (SameMember(member, "Kind")) return Variant(static_cast<std::int32_t>(kind));
    if (SameMember(member, "Join")) {
      std::u16string joined;
      for (const Variant& arg : args) joined += arg.ToString() + u";";
      return Variant(joined);
    }
    if (SameMember(member, "Std")) throw std::runtime_error("plain failure");
    if (SameMember(member, "Memory")) throw std::bad_alloc();
    throw AutomationError(DISP_E_UNKNOWNNAME, "Unknown name");
  }
};

TEST(Dispatch, CallsByNameOnTheCreatingThread) {
  Variant probe(DispatchPtr(std::make_shared<Probe>()));
  // "ECHO" reaches Echo, because member names ignore case.
  EXPECT_EQ(probe.Call("ECHO", {Variant(std::int32_t{5})}).ToInt32(), 5);
  EXPECT_EQ(probe.Get("Kind").ToInt32(), static_cast<int>(InvokeKind::PropertyGet));
  // Get and Call reach the same member with different invoke kinds.
  EXPECT_EQ(probe.Call("Kind").ToInt32(), static_cast<int>(InvokeKind::Method));
  // Put passes an index argument and the value; Echo answers without regard to the kind.
  EXPECT_NO_THROW(probe.Put("Echo", {Variant(1.0)}, Variant(2.0)));
}

// A caller that keeps its arguments between calls changes one of them:
// each call gets them all as they then are, in their order.
TEST(Dispatch, ArgumentsKeptBetweenCallsArePassedAsTheyAre) {
  Variant probe(DispatchPtr(std::make_shared<Probe>()));
  std::array<Variant, 3> kept{Variant(u"a"), Variant(), Variant(std::int32_t{7})};
  // The Empty middle argument gives empty text, hence the two semicolons.
  EXPECT_EQ(probe.Call("Join", kept).ToString(), u"a;;7;");
  kept[1] = Variant(std::int32_t{8});
  EXPECT_EQ(probe.Call("Join", kept).ToString(), u"a;8;7;");
  // Arguments do not change the invoke kind.
  EXPECT_EQ(probe.Call("Kind", kept).ToInt32(), static_cast<int>(InvokeKind::Method));
  // An Empty target is refused even when arguments are given.
  EXPECT_EQ(AutomationErrorOf([&] { Variant().Call("Join", kept); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(AutomationErrorOf([&] { probe.Call("Missing", kept); }), DISP_E_UNKNOWNNAME);
}

TEST(Dispatch, AnotherThreadIsRefused) {
  Variant probe(DispatchPtr(std::make_shared<Probe>()));
  HRESULT result = S_OK;
  std::thread([&] { result = AutomationErrorOf([&] { probe.Call("Echo"); }); }).join();
  EXPECT_EQ(result, RPC_E_WRONG_THREAD);
  // An object made on a worker thread is refused on this one.
  Variant made;
  std::thread([&] { made = Variant(DispatchPtr(std::make_shared<Probe>())); }).join();
  EXPECT_EQ(AutomationErrorOf([&] { made.Call("Echo"); }), RPC_E_WRONG_THREAD);
}

TEST(Dispatch, FailuresOfTheMemberBecomeAutomationErrors) {
  Variant probe(DispatchPtr(std::make_shared<Probe>()));
  EXPECT_EQ(AutomationErrorOf([&] { probe.Call("Missing"); }), DISP_E_UNKNOWNNAME);
  // A bad_alloc from the member becomes E_OUTOFMEMORY.
  EXPECT_EQ(AutomationErrorOf([&] { probe.Call("Memory"); }), E_OUTOFMEMORY);
  try {
    probe.Call("Std");
    // Reached only when the call raised nothing.
    FAIL() << "no error raised";
  } catch (const AutomationError& e) {
    // A std::runtime_error becomes DISP_E_EXCEPTION, with its what() text kept.
    EXPECT_EQ(e.Code(), DISP_E_EXCEPTION);
    EXPECT_STREQ(e.what(), "plain failure");
  }
}

TEST(Dispatch, MemberNamesIgnoreAsciiCase) {
  EXPECT_TRUE(SameMember("DisplayAlerts", "displayalerts"));
  EXPECT_TRUE(SameMember("", ""));
  // A name that is a prefix of the other does not match.
  EXPECT_FALSE(SameMember("Cells", "Cell"));
  EXPECT_FALSE(SameMember("Item", "Itex"));
}

// Names match without regard to ASCII case and to nothing else: a byte
// outside the letters, and any byte of a multi-byte character, must be the
// same byte.
TEST(Dispatch, MemberNamesFoldOnlyAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"Value", "Value", true},
      {"value", "VALUE", true},
      {"FormulaR1C1", "formular1c1", true},
      {"", "", true},
      {"Value", "Valu", false},
      {"Value", "Valeu", false},
      {"Row", "Rox", false},
      // Pairs one case bit apart that are no letters.
      {"@", "`", false},
      {"[", "{", false},
      {"]", "}", false},
      {"^", "~", false},
      {"_", "\x7f", false},
      {"0", "\x10", false},
      {" ", std::string(1, '\0'), false},
      // UTF-8 for "Ä" and "ä": the bytes differ in the case bit but are
      // not ASCII letters.
      {"\xc3\x84", "\xc3\xa4", false},
      {"\xc1", "\xe1", false},
      {"\xc3\xa4", "\xc3\xa4", true},
  };
  // Both orders are checked, so the comparison must be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(SameMember(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(SameMember(c.b, c.a), c.same) << '"' << c.b << "\" vs \"" << c.a << '"';
  }
}

// Every letter in either case against every letter in either case.
TEST(Dispatch, EachLetterMatchesOnlyItselfInEitherCase) {
  // 26 letters by 26, each in both cases: 2704 comparisons, true only when x and y are the same
  // letter.
  for (char x = 'a'; x <= 'z'; ++x) {
    for (char y = 'a'; y <= 'z'; ++y) {
      const char upperX = static_cast<char>(x - 'a' + 'A');
      const char upperY = static_cast<char>(y - 'a' + 'A');
      for (const char a : {x, upperX}) {
        for (const char b : {y, upperY}) {
          EXPECT_EQ(SameMember(std::string(1, a), std::string(1, b)), x == y) << a << ' ' << b;
        }
      }
    }
  }
}

}  // namespace
