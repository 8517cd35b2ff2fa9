/*
 * Checks ReadFormula, which reads one formula text into a FormulaReading. The reading holds ok,
 * and on failure a problem message and its position at. It also lists the sheet names and
 * structured references met along the way. Accepted suites only require ok. Refused suites also
 * require a fragment of the problem message, so the wording of those messages is part of what they
 * pin down. Separate tests cover the lists handed back, the limits on nesting, argument count and
 * text length, and where a problem is reported.
 */
#include "FormulaReader.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::U16;
using testing::U8;

struct ReadCase {
  const char* formula;
  // For a refused formula, a piece of the reason.
  const char* problem = nullptr;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.formula; }

class Accepted : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Accepted, ReadsWithoutProblem) {
  const FormulaReading reading = ReadFormula(U16(GetParam().formula));
  // On failure the message and position are printed, so a newly refused formula shows why it was
  // refused.
  EXPECT_TRUE(reading.ok) << reading.problem << " at " << reading.at;
}

// A space between two references means intersection ("=A1 B1"). Spaces and line breaks around
// operators are skipped. Prefix signs and the implicit-intersection @ may stack, percent may
// repeat, and a parenthesised list inside SUM forms a union.
INSTANTIATE_TEST_SUITE_P(
    Operators, Accepted,
    ::testing::Values(
        ReadCase{"=1+2*3-4/5^6&\"x\""}, ReadCase{"=A1=B1"}, ReadCase{"=A1<>B1"}, ReadCase{"=A1<=B1"},
        ReadCase{"=A1>=B1"}, ReadCase{"=-A1"}, ReadCase{"=--A1"}, ReadCase{"=+-+1"}, ReadCase{"=50%"},
        ReadCase{"=50%%"}, ReadCase{"=-A1:A3"}, ReadCase{"=@A1:A3"}, ReadCase{"= 1 + 2 "},
        ReadCase{"=1\n+2"}, ReadCase{"=(1)"}, ReadCase{"=((1+2)*(3))"}, ReadCase{"=A1 B1"},
        ReadCase{"=A1:B2 B1:C3"}, ReadCase{"=SUM((A1,B1:B2))"}, ReadCase{"=1E+5*1.5e-3+.5+1."}));

// Function names are not checked against any list. Unknown, prefixed, sheet-qualified and external
// names are all read, and empty arguments are allowed. A function's result may begin a range or be
// intersected.
INSTANTIATE_TEST_SUITE_P(
    Functions, Accepted,
    ::testing::Values(
        ReadCase{"=PI()"}, ReadCase{"=SUM(A1:A4)"}, ReadCase{"=IF(A1,,)"}, ReadCase{"=IF(,)"},
        ReadCase{"=ROUND( A1 , 2 )"}, ReadCase{"=UNKNOWNFUNCTION(1)"}, ReadCase{"=_xlfn.XLOOKUP(1,A:A,B:B)"},
        ReadCase{"=OFFSET(A1,1,1):B5"}, ReadCase{"=INDEX(A1:B2,1,1) A1:B2"}, ReadCase{"=TRUE()"},
        ReadCase{"=A1(1)"}, ReadCase{"=Sheet1!MyFunction(1)"}, ReadCase{"=[1]!External(1)"}));

// Error values are read without regard to case (#name?). In array constants, "," separates columns
// and ";" separates rows.
INSTANTIATE_TEST_SUITE_P(
    Constants, Accepted,
    ::testing::Values(
        ReadCase{"=\"\""}, ReadCase{"=\"say \"\"hi\"\"\""}, ReadCase{"=TRUE"}, ReadCase{"=false"},
        ReadCase{"=#N/A"}, ReadCase{"=#DIV/0!"}, ReadCase{"=#name?"}, ReadCase{"=#REF!:A1"},
        ReadCase{"=#SPILL!"}, ReadCase{"={1,2,3}"}, ReadCase{"={1,2;3,4}"},
        ReadCase{"={-1,+2.5;\"a\",TRUE}"}, ReadCase{"={#N/A}"}, ReadCase{"={ 1 , 2 }"}));

// Cells past the last column or row, and text in R1C1 form, are still accepted here. A spill
// reference ends in #, and a range of sheets may be written bare or quoted.
INSTANTIATE_TEST_SUITE_P(
    References, Accepted,
    ::testing::Values(
        ReadCase{"=A1"}, ReadCase{"=$A$1"}, ReadCase{"=XFD1048576"}, ReadCase{"=A:A"}, ReadCase{"=$A:$C"},
        ReadCase{"=1:1"}, ReadCase{"=$2:$5"}, ReadCase{"=Sheet2!A1"}, ReadCase{"='My Sheet'!A1:B2"},
        ReadCase{"='It''s'!A1"}, ReadCase{"=Jan:Dec!A1"}, ReadCase{"='Jan:Dec'!A1"},
        ReadCase{"=Sheet1!#REF!"}, ReadCase{"=[1]Sheet1!A1"}, ReadCase{"='[Book.xlsx]Sheet 1'!A1"},
        ReadCase{"=Sheet1!Total"}, ReadCase{"=A1#"}, ReadCase{"=MyName"}, ReadCase{"=Name1:Name2"},
        ReadCase{"=XFE1"}, ReadCase{"=A1048577"}, ReadCase{"=R1C1"}));

// Inside a column name, ' escapes the next character, as in Amt'#1, Q''x and '[x'. Special items
// such as #This Row can be combined with column names.
INSTANTIATE_TEST_SUITE_P(
    StructuredReferences, Accepted,
    ::testing::Values(
        ReadCase{"=SUM(Table1[Amount])"}, ReadCase{"=Table1[Old Name]"}, ReadCase{"=Table1[[Old Name]]"},
        ReadCase{"=Table1[[#This Row],[Amount]]"}, ReadCase{"=Table1[@Amount]"},
        ReadCase{"=Table1[@[Unit Price]]"}, ReadCase{"=[@Amount]*2"}, ReadCase{"=Table1[]"},
        ReadCase{"=Table1[#All]"}, ReadCase{"=Table1[[#Headers],[#Data],[A]:[B]]"},
        ReadCase{"=Table1[[#Data],[#Totals],[A]]"}, ReadCase{"=Table1[[A]:[B]]"},
        ReadCase{"=Table1[Amt'#1]"}, ReadCase{"=Table1[Q''x]"}, ReadCase{"=Table1[['[x']]]"},
        ReadCase{"=Table1[ [A] ]"}, ReadCase{"=Table1[[#This Row],A]"}, ReadCase{"=Table1[@]"}));

class Refused : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Refused, ReadsWithTheProblem) {
  const FormulaReading reading = ReadFormula(U16(GetParam().formula));
  EXPECT_FALSE(reading.ok);
  EXPECT_NE(reading.problem.find(GetParam().problem), std::string::npos) << reading.problem;
}

// Each fragment names the kind of fault. "=1 2" fails because only references may be joined by the
// intersection space. "=A1:3" fails because a range needs a reference on both sides. "=12abc"
// fails because the text is not a number.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Refused,
    ::testing::Values(
        ReadCase{"=SUM((", "ends"}, ReadCase{"=SUM(1", "not closed"}, ReadCase{"=(1+2", "not closed"},
        ReadCase{"=1+2)", "never opened"}, ReadCase{"=1+", "no operand after"}, ReadCase{"=*2", "missing before"},
        ReadCase{"=1**2", "missing before"}, ReadCase{"=1 2", "only references intersect"},
        ReadCase{"=1:2:3", "range"}, ReadCase{"=A1:3", "range"}, ReadCase{"=\"a\":A1", "range"},
        ReadCase{"=1,2", "comma"}, ReadCase{"=SUM(1;2)", "out of place"}, ReadCase{"=()", "nothing"},
        ReadCase{"= ", "empty"}, ReadCase{"=A1 +", "no operand after"}, ReadCase{"=2(3)", "out of place"},
        ReadCase{"=12abc", "no number"}, ReadCase{"=1.2.3", "no number"}, ReadCase{"=$", "$"},
        ReadCase{"=$Name", "$"}, ReadCase{"=1}", "never opened"}, ReadCase{"=A1]", "never opened"}));

// Arrays hold constants only, with no nested arrays, no empty places and rows of equal length;
// "{1,2;3}" has rows of 2 and 1. A minus sign may come before a number but not before text.
INSTANTIATE_TEST_SUITE_P(
    Constants, Refused,
    ::testing::Values(
        ReadCase{"=\"abc", "not closed"}, ReadCase{"=\"a\"\"", "not closed"}, ReadCase{"=#FOO!", "no error value"},
        ReadCase{"=Sheet1!#N/A", "no error value"}, ReadCase{"={1,2;3}", "differ in length"},
        ReadCase{"={1,{2}}", "another array"}, ReadCase{"={A1}", "constants only"},
        ReadCase{"={1+2}", "constants only"}, ReadCase{"={1,,2}", "empty place"}, ReadCase{"={}", "empty place"},
        ReadCase{"={1,2", "not closed"}, ReadCase{"={-\"a\"}", "sign"}, ReadCase{"={SUM(1)}", "constants only"}));

// A quoted sheet name must be closed, must not be empty and must be followed by "!". A reference
// must follow the "!". An external [1] needs a sheet before anything else.
INSTANTIATE_TEST_SUITE_P(
    References, Refused,
    ::testing::Values(
        ReadCase{"='Sheet1!A1", "not closed"}, ReadCase{"='Sheet1'A1", "followed by \"!\""},
        ReadCase{"=''!A1", "empty"}, ReadCase{"=Sheet1!", "must follow"}, ReadCase{"=Sheet1!(1)", "must follow"},
        ReadCase{"=[1]Sheet1", "names a sheet"}, ReadCase{"=[1", "not closed"}));

// #All and #This Row take no other special item, an item may not repeat, and items must come
// before columns. Two columns listed with a comma are refused. A bare # in a column name is
// refused.
INSTANTIATE_TEST_SUITE_P(
    StructuredReferences, Refused,
    ::testing::Values(
        ReadCase{"=Table1[Amount", "not closed"}, ReadCase{"=Table1[[Amount]", "not closed"},
        ReadCase{"=Table1[#Everything]", "no special item"}, ReadCase{"=Table1[[#All],[#Data]]", "do not go together"},
        ReadCase{"=Table1[[#This Row],[#Data]]", "do not go together"}, ReadCase{"=Table1[[#Data],[#Data]]", "twice"},
        ReadCase{"=Table1[[A],[#Data]]", "before its columns"}, ReadCase{"=Table1[[A],[B]]", "one column"},
        ReadCase{"=Table1[Amt#1]", "before"}, ReadCase{"=Table1['x]", "only before"}, ReadCase{"=Table1[[]]", "empty"},
        ReadCase{"=Table1[[ ]]", "empty"}));

// Sheets come back in the order first named. The 3-D range Jan:Dec gives both ends, and the
// doubled quote in 'It''s' is undone. Sheets inside an external workbook, written with brackets,
// are not listed.
TEST(ReadFormula, HandsBackTheSheetsItNames) {
  const FormulaReading reading =
      ReadFormula(u"=Data!A1+'My Sheet'!B2+SUM(Jan:Dec!C3)+'It''s'!D4+'[Book.xlsx]Other'!A1+[1]Far!A1");
  ASSERT_TRUE(reading.ok) << reading.problem;
  std::vector<std::string> sheets;
  for (const std::u16string& sheet : reading.sheets) sheets.push_back(U8(sheet));
  EXPECT_EQ(sheets, (std::vector<std::string>{"Data", "My Sheet", "Jan", "Dec", "It's"}));
}

// [@Qty] has no table name, so its list is empty and its items are the this-row flag. The escape
// in Amt'#1 is removed from the stored column name.
TEST(ReadFormula, HandsBackTheStructuredReferences) {
  const FormulaReading reading = ReadFormula(u"=SUM(Sales[[Old Name]:[Amt'#1]])+[@Qty]*Sales[[#Totals],[Qty]]");
  ASSERT_TRUE(reading.ok) << reading.problem;
  ASSERT_EQ(reading.structuredReferences.size(), 3u);
  const StructuredReference& range = reading.structuredReferences[0];
  EXPECT_EQ(U8(range.list), "Sales");
  ASSERT_EQ(range.columns.size(), 2u);
  EXPECT_EQ(U8(range.columns[0].name), "Old Name");
  EXPECT_EQ(U8(range.columns[1].name), "Amt#1");
  const StructuredReference& row = reading.structuredReferences[1];
  EXPECT_EQ(row.list, u"");
  EXPECT_EQ(row.items, kThisRowItem);
  EXPECT_EQ(reading.structuredReferences[2].items, kTotalsItem);
}

// Each limit is tested at its value and one past it. kMaxNestedFunctions levels of ABS are read,
// and one more is refused with a message containing 64. kMaxFunctionArguments arguments are read,
// and one more gives 255. A text constant of kMaxFormulaTextConstant characters is read, and one
// more gives 255.
TEST(ReadFormula, KeepsExcelsLimits) {
  std::string nested = "=";
  for (int level = 0; level < kMaxNestedFunctions; ++level) nested += "ABS(";
  nested += "1" + std::string(kMaxNestedFunctions, ')');
  EXPECT_TRUE(ReadFormula(U16(nested)).ok);
  EXPECT_NE(ReadFormula(U16("=ABS(" + nested.substr(1) + ")")).problem.find("64"), std::string::npos);

  std::string arguments = "=SUM(1";
  for (int argument = 1; argument < kMaxFunctionArguments; ++argument) arguments += ",1";
  EXPECT_TRUE(ReadFormula(U16(arguments + ")")).ok);
  EXPECT_NE(ReadFormula(U16(arguments + ",1)")).problem.find("255"), std::string::npos);

  const std::string text(kMaxFormulaTextConstant, 'x');
  EXPECT_TRUE(ReadFormula(U16("=\"" + text + "\"")).ok);
  // Dropping one x and adding a doubled quote keeps the length at the limit only if the doubled
  // quote counts once.
  EXPECT_TRUE(ReadFormula(U16("=\"" + text.substr(1) + "\"\"\"")).ok) << "a doubled quote is one character";
  EXPECT_NE(ReadFormula(U16("=\"" + text + "x\"")).problem.find("255"), std::string::npos);

  // Parentheses alone nest as deep as a formula's length allows, but the
  // reader keeps its stack.
  EXPECT_FALSE(ReadFormula(U16("=" + std::string(5000, '(') + "1" + std::string(5000, ')'))).ok);
}

TEST(ReadFormula, PointsAtTheProblem) {
  const FormulaReading reading = ReadFormula(u"=SUM(A1,B1)+)");
  EXPECT_FALSE(reading.ok);
  // at is a zero-based index into the text. In "=SUM(A1,B1)+)", counting "=" as 0, the stray ")"
  // is character 12.
  EXPECT_EQ(reading.at, 12u);
  EXPECT_FALSE(ReadFormula(u"SUM(1)").ok) << "no formula without \"=\"";
}

}  // namespace
}  // namespace sheet
