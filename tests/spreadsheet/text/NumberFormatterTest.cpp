/*
 * Checks FormatNumber, FormatText and the format-code helpers against the text Excel shows.
 * Numbers go through parameterized tables grouped by the part of a format code they exercise.
 * Dates and times go through DateCase, which can also choose the 1904 date system; calls without
 * that flag give 1900-system dates. Further tests cover values no cell holds, broken codes, the
 * text section, telling date codes from number codes, and the built-in format ids.
 */
#include "NumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::FormatCase;
using testing::U16;
using testing::U8;

class FixedNumberFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FixedNumberFormats, ShowExcelsText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(U8(FormatNumber(c.value, U16(c.code))), c.expected);
}

// 0 always shows a digit, # shows one only when needed, and ? pads with a space. Halves round away
// from zero (2.5 gives 3, -2.5 gives -3). A small negative that rounds to zero keeps its sign, as
// in "-0.00". When there are more digits than placeholders, the extra digits go in front:
// 1234567890 in "000-00-0000" gives "1234-56-7890".
INSTANTIATE_TEST_SUITE_P(
    Placeholders, FixedNumberFormats,
    ::testing::Values(
        FormatCase{1234.5, "0", "1235"}, FormatCase{0.4, "0", "0"},
        FormatCase{2.5, "0", "3"}, FormatCase{-2.5, "0", "-3"},
        FormatCase{2.675, "0.00", "2.68"},  // decimal, not binary, rounding
        FormatCase{1.005, "0.00", "1.01"}, FormatCase{0, "0.00", "0.00"},
        FormatCase{0.5, "#.00", ".50"}, FormatCase{5, "#.##", "5."},
        FormatCase{1.5, "0.0#", "1.5"}, FormatCase{1.25, "0.0#", "1.25"},
        FormatCase{1, "0.0#", "1.0"}, FormatCase{0, "#", ""},
        FormatCase{12.5, ".00", "12.50"}, FormatCase{5, "000", "005"},
        FormatCase{1.5, "?.??", "1.5 "}, FormatCase{12, "???", " 12"},
        FormatCase{12345678, "000-00-0000", "012-34-5678"},
        FormatCase{1234567890, "000-00-0000", "1234-56-7890"},
        FormatCase{5551234567, "(###) ###-####", "(555) 123-4567"},
        FormatCase{-0.001, "0.00", "-0.00"}));

// Each trailing comma divides by 1000: 1234567 in "#," is 1234.567, shown as 1235. With ",," it
// becomes 1.23, shown as "1M" in "#,##0". A quoted comma is plain text, so 1234 in "0\",\"0" gives
// "123,4".
INSTANTIATE_TEST_SUITE_P(
    Thousands, FixedNumberFormats,
    ::testing::Values(
        FormatCase{1234567.891, "#,##0.00", "1,234,567.89"}, FormatCase{999, "#,##0", "999"},
        FormatCase{1000, "#,##0", "1,000"}, FormatCase{0, "#,##0", "0"},
        FormatCase{0, "#,###", ""}, FormatCase{-1234.5, "#,##0.00", "-1,234.50"},
        FormatCase{5, "0,000", "0,005"}, FormatCase{1234567, "#,", "1235"},
        FormatCase{1234567, "#,##0,,\"M\"", "1M"}, FormatCase{123456789, "#,##0.0,,\"M\"", "123.5M"},
        FormatCase{12345, "0.0,", "12.3"}, FormatCase{1234, "0\",\"0", "123,4"}));

// "##0.0E+0" keeps the exponent a multiple of 3: 12345 becomes 12.3E+3 and 0.0001234 becomes
// 123.4E-6. "E-" shows no sign for a positive exponent. A code with no exponent digits shows
// "5e+".
INSTANTIATE_TEST_SUITE_P(
    PercentAndScientific, FixedNumberFormats,
    ::testing::Values(
        FormatCase{0.256, "0%", "26%"}, FormatCase{0.256, "0.00%", "25.60%"},
        FormatCase{-0.05, "0%", "-5%"}, FormatCase{12345, "0.00E+00", "1.23E+04"},
        FormatCase{0.000123, "0.00E+00", "1.23E-04"}, FormatCase{0, "0.00E+00", "0.00E+00"},
        FormatCase{-12345, "0.00E+00", "-1.23E+04"}, FormatCase{9.999, "0.00E+00", "1.00E+01"},
        FormatCase{12345, "0.0E-0", "1.2E4"}, FormatCase{5, "0e+", "5e+"},
        FormatCase{1e100, "0.00E+00", "1.00E+100"}, FormatCase{12345, "##0.0E+0", "12.3E+3"},
        FormatCase{1234567, "##0.0E+0", "1.2E+6"}, FormatCase{0.0001234, "##0.0E+0", "123.4E-6"}));

// With one-digit denominators, 3.14159 is nearest to 3 1/7; with two digits it is 3 14/99. When
// the fraction rounds away, as with 0.999, its width is kept in spaces. With no whole part, "?/?"
// gives 3/2. A fixed denominator rounds the numerator: 0.3 times 8 is 2.4, so 2/8.
INSTANTIATE_TEST_SUITE_P(
    Fractions, FixedNumberFormats,
    ::testing::Values(
        FormatCase{1.5, "# ?/?", "1 1/2"}, FormatCase{0.5, "# ?/?", " 1/2"},
        FormatCase{5, "# ?/?", "5    "}, FormatCase{0, "# ?/?", "0    "},
        FormatCase{3.14159, "# ?/?", "3 1/7"}, FormatCase{3.14159, "# ?\?/??", "3 14/99"},
        FormatCase{0.25, "# ?\?/??", "  1/4 "}, FormatCase{-1.25, "# ?/?", "-1 1/4"},
        FormatCase{1.5, "?/?", "3/2"}, FormatCase{0.999, "# ?/?", "1    "},
        FormatCase{2.3, "# ?/8", "2 2/8"}, FormatCase{0.37, "# ?/100", " 37/100"},
        FormatCase{0.3333333, "0/0", "1/3"}));

// A negative number shown in its own section loses its minus, so "0.00;[Red]0.00" gives "5.00". An
// empty section shows nothing. Conditions choose the section: -26 matches [<-25] and shows "26",
// while -1 falls to the last section and shows "-1". A value matching no condition still shows, as
// with "[>100]0;0". "_)" adds a space, and the "*" fill is dropped.
INSTANTIATE_TEST_SUITE_P(
    SectionsAndLiterals, FixedNumberFormats,
    ::testing::Values(
        FormatCase{5, "0.00;[Red]-0.00", "5.00"}, FormatCase{-5, "0.00;[Red]-0.00", "-5.00"},
        FormatCase{-5, "0.00;[Red]0.00", "5.00"}, FormatCase{-5, "0;(0)", "(5)"},
        FormatCase{0, "0;-0;\"zero\"", "zero"}, FormatCase{0, "0;-0", "0"},
        FormatCase{-5, "0;;0", ""}, FormatCase{5, "\"Total: \"0", "Total: 5"},
        FormatCase{5, "0\\ \\k\\g", "5 kg"}, FormatCase{5, "0_)", "5 "},
        FormatCase{5, "**0", "5"}, FormatCase{-5, "$#,##0_);($#,##0)", "($5)"},
        FormatCase{1234.5, "$#,##0.00_);($#,##0.00)", "$1,234.50 "},
        FormatCase{-1234.5, "$#,##0.00_);($#,##0.00)", "($1,234.50)"},
        FormatCase{-5, "$#,##0", "-$5"}, FormatCase{5, "[$€-407] #,##0.00", "€ 5.00"},
        FormatCase{5, "#,##0.00 [$EUR]", "5.00 EUR"}, FormatCase{7, "[Blue]0", "7"},
        FormatCase{150, "[>=100]\"big\";[<0]\"neg\";0", "big"},
        FormatCase{50, "[>=100]\"big\";[<0]\"neg\";0", "50"},
        FormatCase{-5, "[>=100]\"big\";[<0]\"neg\";0", "neg"},
        FormatCase{-26, "[<-25]0;[>25]0;0", "26"}, FormatCase{-1, "[<-25]0;[>25]0;0", "-1"},
        FormatCase{-5, "[>100]0;0", "-5"},
        FormatCase{-5, "0;@", "-5"},
        FormatCase{-5000, "[>=1000000]$#,##0.0,,\"M\";[>=1000]$#,##0.0,\"K\";$#,##0", "-$5,000"},
        FormatCase{1500, "[>=1000000]$#,##0.0,,\"M\";[>=1000]$#,##0.0,\"K\";$#,##0", "$1.5K"},
        FormatCase{5551234, "[<=9999999]###-####;(###) ###-####", "555-1234"},
        FormatCase{5551234567, "[<=9999999]###-####;(###) ###-####", "(555) 123-4567"},
        FormatCase{-3.5, "General;(General)", "(3.5)"}, FormatCase{12, "General\" pcs\"", "12 pcs"},
        FormatCase{5, "\"abc\"", "abc"}, FormatCase{12.5, "@", "12.5"}));

// The accounting formats: the fill "*" needs a column width and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Accounting, FixedNumberFormats,
    ::testing::Values(
        FormatCase{1234, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " 1,234 "},
        FormatCase{-1234, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " (1,234)"},
        FormatCase{0, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", " - "},
        FormatCase{0, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", " $-   "}));

// The cases fit General in 11 characters, sign included. 12345678901 shows whole, but 123456789012
// becomes 1.23457E+11. Negative numbers lose a digit: -2/3 gives -0.66666667. Small numbers switch
// to exponent form: 0.0001 stays, 0.00001 becomes 1E-05. An empty code and lowercase "general" act
// as General.
INSTANTIATE_TEST_SUITE_P(
    General, FixedNumberFormats,
    ::testing::Values(
        FormatCase{0, "General", "0"}, FormatCase{1, "General", "1"},
        FormatCase{-1, "General", "-1"}, FormatCase{0.5, "General", "0.5"},
        FormatCase{1.0 / 3, "General", "0.333333333"}, FormatCase{2.0 / 3, "General", "0.666666667"},
        FormatCase{-2.0 / 3, "General", "-0.66666667"}, FormatCase{0.1 + 0.2, "General", "0.3"},
        FormatCase{12345678901, "General", "12345678901"}, FormatCase{-1234567890, "General", "-1234567890"},
        FormatCase{123456789012, "General", "1.23457E+11"}, FormatCase{-12345678901, "General", "-1.2346E+10"},
        FormatCase{99999999999.6, "General", "1E+11"}, FormatCase{1234.56789012, "General", "1234.56789"},
        FormatCase{123456.7890123, "General", "123456.789"}, FormatCase{0.0001, "General", "0.0001"},
        FormatCase{0.00001, "General", "1E-05"}, FormatCase{0.000012345, "General", "1.2345E-05"},
        FormatCase{0.0001234567891, "General", "0.000123457"}, FormatCase{1e-10, "General", "1E-10"},
        FormatCase{1e15, "General", "1E+15"}, FormatCase{1.5e100, "General", "1.5E+100"},
        FormatCase{-1.5e-100, "General", "-1.5E-100"}, FormatCase{9.99999999999e20, "General", "1E+21"},
        FormatCase{1e300, "", "1E+300"}, FormatCase{42, "general", "42"}));

struct DateCase {
  double serial;
  const char* code;
  const char* expected;
  // Off by default, so a case uses the 1900 date system unless it ends with true.
  bool date1904 = false;
};

std::ostream& operator<<(std::ostream& out, const DateCase& c) {
  return out << c.serial << " in \"" << c.code << "\"" << (c.date1904 ? " (1904)" : "");
}

class DateFormats : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormats, ShowExcelsText) {
  const DateCase& c = GetParam();
  EXPECT_EQ(U8(FormatNumber(c.serial, U16(c.code), c.date1904)), c.expected);
}

// In the 1900 system serial 0 shows as 1/0/1900, and 60 is 1900-02-29. Serial 2958465 is the last
// date, 9999-12-31, and one more gives hashes, as does any negative serial, even in a time-only
// code. In the 1904 system 0 is 1904-01-01 and the last date is 2957003. A lone "y" shows two
// digits and "yyy" shows four. A [$-...] prefix adds no text.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateFormats,
    ::testing::Values(
        DateCase{45000, "yyyy-mm-dd", "2023-03-15"}, DateCase{45000, "m/d/yyyy", "3/15/2023"},
        DateCase{45000, "mmm d, yyyy", "Mar 15, 2023"}, DateCase{45000, "dddd, mmmm dd, yyyy", "Wednesday, March 15, 2023"},
        DateCase{45000, "ddd d-mmm-yy", "Wed 15-Mar-23"}, DateCase{45000, "mmmmm", "M"},
        DateCase{45000, "YYYY/MM/DD", "2023/03/15"}, DateCase{45000, "yy", "23"},
        DateCase{45000, "y", "23"}, DateCase{45000, "yyy", "2023"},
        DateCase{1, "yyyy-mm-dd dddd", "1900-01-01 Sunday"}, DateCase{0, "m/d/yyyy", "1/0/1900"},
        DateCase{59, "yyyy-mm-dd", "1900-02-28"}, DateCase{60, "yyyy-mm-dd", "1900-02-29"},
        DateCase{61, "yyyy-mm-dd ddd", "1900-03-01 Thu"}, DateCase{36526, "yyyy-mm-dd", "2000-01-01"},
        DateCase{2958465, "yyyy-mm-dd", "9999-12-31"}, DateCase{2958466, "yyyy-mm-dd", "########"},
        DateCase{-1, "yyyy-mm-dd", "########"}, DateCase{-1, "h:mm", "########"},
        DateCase{0, "yyyy-mm-dd ddd", "1904-01-01 Fri", true},
        DateCase{45000, "yyyy-mm-dd", "2027-03-16", true},
        DateCase{2957003, "yyyy-mm-dd", "9999-12-31", true},
        DateCase{2957004, "yyyy-mm-dd", "########", true},
        DateCase{45000, "[$-409]mmmm d, yyyy", "March 15, 2023"},
        DateCase{45000, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", "Wednesday, March 15, 2023"}));

// Seconds are rounded first and the rest is then cut: 10:30:59.6 becomes 10:31:00, so "h:mm" shows
// 10:31, while 10:30:50 shows 10:30. Fractions of a second round to the places given. "m" means
// minutes after an hour or before seconds. Alone it means the month, so 0.5 (day 0, January) shows
// "01".
INSTANTIATE_TEST_SUITE_P(
    Clock, DateFormats,
    ::testing::Values(
        DateCase{45000.5, "yyyy-mm-dd hh:mm:ss", "2023-03-15 12:00:00"},
        DateCase{45000.75, "m/d/yyyy h:mm", "3/15/2023 18:00"},
        DateCase{0.3756944444, "h:mm", "9:01"}, DateCase{0.3756944444, "hh:mm AM/PM", "09:01 AM"},
        DateCase{0.8, "h:mm:ss AM/PM", "7:12:00 PM"}, DateCase{0.8, "h AM/PM", "7 PM"},
        DateCase{0.8, "h:mm a/p", "7:12 p"}, DateCase{0.8, "h:mm am/pm", "7:12 pm"},
        DateCase{0, "h:mm AM/PM", "12:00 AM"}, DateCase{0.5, "h:mm AM/PM", "12:00 PM"},
        DateCase{0.999999, "h:mm:ss", "0:00:00"},                  // rounds to the next day
        DateCase{10.5 / 24 + 40.4 / 86400, "hh:mm:ss", "10:30:40"},   // seconds round
        DateCase{10.5 / 24 + 59.6 / 86400, "h:mm", "10:31"},          // 10:30:59.6 is 10:31:00
        DateCase{10.5 / 24 + 50.0 / 86400, "h:mm", "10:30"},          // minutes are cut, not rounded
        DateCase{0.5 + 1.234 / 86400, "hh:mm:ss.00", "12:00:01.23"},
        DateCase{0.5 + 1.2349 / 86400, "ss.000", "01.235"},
        DateCase{0.5 + 59.96 / 86400, "mm:ss.0", "01:00.0"},
        DateCase{0.5, "mm", "01"},  // alone, m is the month
        DateCase{0.25 + 5.0 / 1440, "h:m", "6:5"},
        DateCase{0.25 + 5.0 / 1440 + 7.0 / 86400, "m:s", "5:7"}));

INSTANTIATE_TEST_SUITE_P(
    Elapsed, DateFormats,
    ::testing::Values(
        DateCase{1.5, "[h]:mm", "36:00"}, DateCase{1.5, "[h]:mm:ss", "36:00:00"},
        DateCase{0.0625, "[mm]:ss", "90:00"}, DateCase{0.0625, "[ss]", "5400"},
        DateCase{2.75 / 24, "[h]:mm", "2:45"}, DateCase{2.75 / 24, "[hh]:mm", "02:45"},
        DateCase{100 + 1.0 / 24, "[h]", "2401"}, DateCase{1.0 / 86400 * 1.5, "[ss].0", "01.5"}, DateCase{1.0 / 86400 * 1.5, "[s].0", "1.5"}));

// Infinity and NaN show #NUM!, and negative zero shows no sign.
TEST(NumberFormat, GivesTextForValuesNoCellHolds) {
  EXPECT_EQ(U8(FormatNumber(std::numeric_limits<double>::infinity(), u"0")), "#NUM!");
  EXPECT_EQ(U8(FormatNumber(std::nan(""), u"General")), "#NUM!");
  EXPECT_EQ(U8(FormatNumber(-0.0, u"0.0")), "0.0");
}

// Quotes and brackets left open are shown as far as they go. A value matching no condition still
// shows, as "[<5]0" does with 5. 1e300 in a fraction code shows all 301 digits and blanks the
// fraction, while "yyyy" gives hashes past the last date.
TEST(NumberFormat, SurvivesMalformedCodes) {
  // Unclosed quotes and brackets, stray escapes: shown as far as they go.
  EXPECT_EQ(U8(FormatNumber(5, u"0\"abc")), "5abc");
  EXPECT_EQ(U8(FormatNumber(5, u"0[Red")), "5");
  EXPECT_EQ(U8(FormatNumber(5, u"0\\")), "5");
  EXPECT_EQ(U8(FormatNumber(5, u"0_")), "5 ");
  EXPECT_EQ(U8(FormatNumber(5, u";;;")), "");
  EXPECT_EQ(U8(FormatNumber(5, u"[<5]0")), "5");
  EXPECT_EQ(U8(FormatNumber(1e300, u"# ?/?")), std::string(301, '0').replace(0, 1, "1") + "    ");
  EXPECT_EQ(U8(FormatNumber(1e300, u"yyyy")), "########");
}

struct TextCase {
  const char* text;
  const char* code;
  const char* expected;
};

class TextFormats : public ::testing::TestWithParam<TextCase> {};

// The second check ties ShowsTextAsWritten to the cases: it must be true exactly where the
// expected text equals the input.
TEST_P(TextFormats, UseTheTextSection) {
  const TextCase& c = GetParam();
  EXPECT_EQ(U8(FormatText(U16(c.text), U16(c.code))), c.expected) << c.code;
  // The search takes a text as it is where the format would give it back so.
  EXPECT_EQ(ShowsTextAsWritten(U16(c.code)), std::string_view(c.expected) == c.text) << c.code;
}

// Text uses the fourth section, or a section holding @. A code made only of number sections gives
// the text back unchanged, and an empty fourth section gives nothing. Each @ repeats the text, and
// an empty quoted literal before @ adds nothing, so that code still shows the text as written.
INSTANTIATE_TEST_SUITE_P(
    Sections, TextFormats,
    ::testing::Values(
        TextCase{"abc", "@", "abc"}, TextCase{"abc", "General", "abc"},
        TextCase{"abc", "0.00", "abc"}, TextCase{"abc", "0;-0;0", "abc"},
        TextCase{"abc", "0;-0;0;\"<\"@\">\"", "<abc>"}, TextCase{"abc", "0;-0;0;", ""},
        TextCase{"abc", "[Red]@\" kg\"", "abc kg"}, TextCase{"abc", "_(@_)", " abc "},
        TextCase{"x", "@ @", "x x"}, TextCase{"Grüße", "\"»\"@", "»Grüße"},
        TextCase{"abc", "[Red]@", "abc"}, TextCase{"abc", "0;-0;0;@@", "abcabc"},
        TextCase{"abc", "0;-0;0;\"\"@", "abc"}));

// Date and time letters count only outside quotes and escapes, so "\"yyyy\"0" and "0\\d" are
// numbers. A colour prefix or a trailing text section ("d-mmm;@") still leaves a date code.
TEST(IsDateFormat, TellsDatesAndTimesFromNumbers) {
  for (const char* code : {"yyyy-mm-dd", "m/d/yyyy", "h:mm", "[h]:mm:ss", "mm:ss.0", "h AM/PM",
                           "[$-409]d-mmm", "[Red]dd", "d-mmm;@"}) {
    EXPECT_TRUE(IsDateFormat(U16(code))) << code;
  }
  for (const char* code : {"General", "", "0.00", "#,##0", "@", "0.00E+00", "# ?/?",
                           "\"yyyy\"0", "0\\d", "[Red]0", "$#,##0_);($#,##0)"}) {
    EXPECT_FALSE(IsDateFormat(U16(code))) << code;
  }
}

// Only ids in the built-in table have a code. -1, 23, 30, 36, 50 and 164 all give an empty string.
TEST(BuiltinFormatCode, GivesEnUsCodes) {
  EXPECT_EQ(U8(BuiltinFormatCode(0)), "General");
  EXPECT_EQ(U8(BuiltinFormatCode(4)), "#,##0.00");
  EXPECT_EQ(U8(BuiltinFormatCode(7)), "$#,##0.00_);($#,##0.00)");
  EXPECT_EQ(U8(BuiltinFormatCode(13)), "# ?\?/??");
  EXPECT_EQ(U8(BuiltinFormatCode(14)), "m/d/yyyy");
  EXPECT_EQ(U8(BuiltinFormatCode(22)), "m/d/yyyy h:mm");
  EXPECT_EQ(U8(BuiltinFormatCode(49)), "@");
  for (const int id : {-1, 23, 30, 36, 50, 164}) EXPECT_TRUE(BuiltinFormatCode(id).empty()) << id;
}

// Every built-in id shows a value the way its documented en-US look says.
TEST(BuiltinFormatCode, CodesFormatAsExcelShowsThem) {
  // Worked cases: id 45 shows minutes and seconds only, so 12:01:30 gives "01:30". Id 47 shows
  // 62.55 seconds as "01:02.6". Id 13's two-digit fraction pads 1.75 to "1  3/4 ".
  const struct {
    int id;
    double value;
    const char* expected;
  } cases[] = {
      {0, 1234.5, "1234.5"},       {1, 1234.5, "1235"},          {2, 1234.5, "1234.50"},
      {3, 1234.5, "1,235"},        {4, 1234.5, "1,234.50"},      {5, -1234.5, "($1,235)"},
      {6, 1234.5, "$1,235 "},      {8, -1234.5, "($1,234.50)"},  {9, 0.5, "50%"},
      {10, 0.5, "50.00%"},         {11, 1234.5, "1.23E+03"},     {12, 1.75, "1 3/4"},
      {13, 1.75, "1  3/4 "},       {14, 45000, "3/15/2023"},     {15, 45000, "15-Mar-23"},
      {16, 45000, "15-Mar"},       {17, 45000, "Mar-23"},        {18, 0.75, "6:00 PM"},
      {19, 0.75, "6:00:00 PM"},    {20, 0.75, "18:00"},          {21, 0.75, "18:00:00"},
      {22, 45000.75, "3/15/2023 18:00"}, {37, -1234.5, "(1,235)"}, {38, 1234.5, "1,235 "},
      {39, -1234.5, "(1,234.50)"}, {40, 1234.5, "1,234.50 "},    {41, 1234.5, " 1,235 "},
      {42, -1234.5, " $(1,235)"},  {43, 0, " -   "},            {44, 1234.5, " $1,234.50 "},
      {45, 0.5 + 90.0 / 86400, "01:30"}, {46, 1.5, "36:00:00"}, {47, 1.55 / 86400 + 61.0 / 86400, "01:02.6"},
      {48, 12345, "12.3E+3"},      {49, 1234.5, "1234.5"},
  };
  // Each code comes from BuiltinFormatCode, so a wrong table entry fails here even when the
  // formatter is right.
  for (const auto& c : cases) {
    EXPECT_EQ(U8(FormatNumber(c.value, BuiltinFormatCode(c.id))), c.expected) << "id " << c.id;
  }
}

}  // namespace
}  // namespace sheet
