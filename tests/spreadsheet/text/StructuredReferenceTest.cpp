/*
 * Exercises the structured-reference text rules through their public functions. RenameListColumn
 * rewrites each reference to column Old Name of list Sales, and StructuredReferencesInFileForm
 * qualifies unqualified references with the host list and spells @ as [#This Row].
 * ReadStructuredReference parses one reference at a given position, while ColumnNeedsOwnBrackets
 * and EscapedColumnName decide how a column name must be written. The cases are written as UTF-8
 * and pass through U16 into the functions and U8 back for comparison.
 */
#include "StructuredReference.h"

#include <gtest/gtest.h>

#include "FormulaR1C1.h"
#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::U16;
using testing::U8;

// One rename case: the formula, the name that Sales[Old Name] gets, and the text expected. An
// empty host means the formula sits in no list, so an unqualified reference such as [@[Old Name]]
// stays as it is.
struct RenameCase {
  const char* formula;
  const char* to;        // the new name of Sales[Old Name]
  const char* expected;
  const char* host = "";  // the list that holds the formula
};

// Lets gtest name a failing case as "formula -> new name" instead of printing raw bytes.
std::ostream& operator<<(std::ostream& out, const RenameCase& c) { return out << c.formula << " -> " << c.to; }

class Renames : public ::testing::TestWithParam<RenameCase> {};

// The list Sales and the column Old Name are fixed here; only the formula, the host and the new
// name vary from case to case.
TEST_P(Renames, EveryReferenceToTheColumn) {
  const RenameCase& c = GetParam();
  EXPECT_EQ(U8(RenameListColumn(U16(c.formula), U16(c.host), u"Sales", u"Old Name", U16(c.to))), c.expected);
}

// Every way of spelling the column: bare, in its own brackets, after #This Row, after @ with or
// without brackets, at either end of a range, and behind special items. List and column match
// regardless of case, blanks around the name are kept, and the bracket form of the old name is
// kept for the new one.
INSTANTIATE_TEST_SUITE_P(
    Forms, Renames,
    ::testing::Values(
        RenameCase{"=SUM(Sales[Old Name])", "New", "=SUM(Sales[New])"},
        RenameCase{"=Sales[[Old Name]]", "New", "=Sales[[New]]"},
        RenameCase{"=Sales[[#This Row],[Old Name]]*2", "New", "=Sales[[#This Row],[New]]*2"},
        RenameCase{"=Sales[@[Old Name]]", "New", "=Sales[@[New]]"},
        RenameCase{"=Sales[@Old Name]", "New", "=Sales[@New]"},
        RenameCase{"=SUM(Sales[[Old Name]:[Other]])", "New", "=SUM(Sales[[New]:[Other]])"},
        RenameCase{"=SUM(Sales[[Other]:[Old Name]])", "New", "=SUM(Sales[[Other]:[New]])"},
        RenameCase{"=SUM(Sales[[#Headers],[#Data],[Old Name]])", "New", "=SUM(Sales[[#Headers],[#Data],[New]])"},
        RenameCase{"=sales[old name]+SALES[[OLD NAME]]", "New", "=sales[New]+SALES[[New]]"},
        RenameCase{"=Sales[ [ Old Name ] ]", "New", "=Sales[ [ New ] ]"},
        RenameCase{"=Sales[[#This Row],Old Name]", "New", "=Sales[[#This Row],New]"}));

// The new name's spelling decides the brackets. Here ', # and brackets get a ' before them, and a
// name with such characters gains its own brackets even where the old one had none. A blank alone
// does not need them, so "Two Words" stays bare, while "@Old Name" becomes "@[x-y]".
INSTANTIATE_TEST_SUITE_P(
    Escapes, Renames,
    ::testing::Values(
        RenameCase{"=Sales[Old Name]", "Amt#1", "=Sales[[Amt'#1]]"},
        RenameCase{"=Sales[[Old Name]]", "Q'x", "=Sales[[Q''x]]"},
        RenameCase{"=Sales[Old Name]", "a[b]", "=Sales[[a'[b']]]"},
        RenameCase{"=Sales[Old Name]", "Total $", "=Sales[[Total $]]"},
        RenameCase{"=Sales[Old Name]", "Two Words", "=Sales[Two Words]"},
        RenameCase{"=Sales[@Old Name]", "x-y", "=Sales[@[x-y]]"}));

// None of these refers to Sales[Old Name]: another list, a longer column name, text inside a
// string or a quoted sheet name, an unqualified reference with no host, an unclosed bracket,
// references with no column, and text without a leading = all come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Untouched, Renames,
    ::testing::Values(
        RenameCase{"=Other[Old Name]", "New", "=Other[Old Name]"},
        RenameCase{"=Sales[Old Names]", "New", "=Sales[Old Names]"},
        RenameCase{"=\"Sales[Old Name]\"&'Old Name'!A1", "New", "=\"Sales[Old Name]\"&'Old Name'!A1"},
        RenameCase{"=[@[Old Name]]", "New", "=[@[Old Name]]"},
        RenameCase{"=Sales[Old Name", "New", "=Sales[Old Name"},
        RenameCase{"=Sales[#Totals]+Sales[]", "New", "=Sales[#Totals]+Sales[]"},
        RenameCase{"Sales[Old Name]", "New", "Sales[Old Name]"}));

// With a host list, unqualified references belong to it, and the host matches regardless of case
// ("SALES"). So [@[Old Name]] is renamed under Sales but not under Other, while an explicit
// Other[...] in the same formula stays.
INSTANTIATE_TEST_SUITE_P(
    InsideTheList, Renames,
    ::testing::Values(
        RenameCase{"=[@[Old Name]]*[@Qty]", "New", "=[@[New]]*[@Qty]", "Sales"},
        RenameCase{"=[[#This Row],[Old Name]]", "New", "=[[#This Row],[New]]", "SALES"},
        RenameCase{"=[@[Old Name]]", "New", "=[@[Old Name]]", "Other"},
        RenameCase{"=Other[Old Name]+[Old Name]", "New", "=Other[Old Name]+[New]", "Sales"}));

struct FileFormCase {
  const char* formula;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const FileFormCase& c) { return out << c.formula; }

class FileForms : public ::testing::TestWithParam<FileFormCase> {};

// What the formula bar shows inside the list Sales, as the file keeps it.
TEST_P(FileForms, QualifyAndSpellOutThisRow) {
  // The host list is always Sales, so each unqualified reference gains "Sales" in front.
  EXPECT_EQ(U8(StructuredReferencesInFileForm(U16(GetParam().formula), u"Sales")), GetParam().expected);
}

// [@X] becomes Sales[[#This Row],[X]], [@] becomes Sales[#This Row], and a bare [X] only gains the
// list name. An escape such as Amt'#1 is kept as written. References already qualified and without
// @ stay byte for byte, blanks included, and so does text inside a string.
INSTANTIATE_TEST_SUITE_P(
    Forms, FileForms,
    ::testing::Values(
        FileFormCase{"=[@Qty]*2", "=Sales[[#This Row],[Qty]]*2"},
        FileFormCase{"=[@[Unit Price]]", "=Sales[[#This Row],[Unit Price]]"},
        FileFormCase{"=Other[@[Amt'#1]]", "=Other[[#This Row],[Amt'#1]]"},
        FileFormCase{"=[@[A]:[B]]", "=Sales[[#This Row],[A]:[B]]"}, FileFormCase{"=[@]", "=Sales[#This Row]"},
        FileFormCase{"=SUM([Qty])", "=SUM(Sales[Qty])"}, FileFormCase{"=SUM([[Sum $]])", "=SUM(Sales[[Sum $]])"},
        FileFormCase{"=SUM([[A]:[B]])", "=SUM(Sales[[A]:[B]])"}, FileFormCase{"=ROWS([#Data])", "=ROWS(Sales[#Data])"},
        FileFormCase{"=ROWS([[#Headers],[#Data],[Qty]])", "=ROWS(Sales[[#Headers],[#Data],[Qty]])"},
        FileFormCase{"=ROWS([])", "=ROWS(Sales[])"},
        FileFormCase{"=Other[ Qty ]+Other[[#This Row],[Qty]]", "=Other[ Qty ]+Other[[#This Row],[Qty]]"},
        FileFormCase{"=\"[@Qty]\"&A1", "=\"[@Qty]\"&A1"}));

TEST(StructuredReference, ReadsTheColumnsWhereTheyStand) {
  const std::u16string formula = u"=T[[#This Row],[ Amt'#1 ]]";
  // Position 1 is where T stands, just after the =.
  const StructuredRead read = ReadStructuredReference(formula, 1);
  // Stops the test if nothing was read, printing the reader's problem text, since the checks below
  // would index an empty reference.
  ASSERT_EQ(read.outcome, StructuredRead::Outcome::Read) << read.problem;
  EXPECT_EQ(read.reference.end, formula.size());
  ASSERT_EQ(read.reference.columns.size(), 1u);
  const ColumnToken& column = read.reference.columns.front();
  // The name is unescaped and trimmed of blanks, while start and end below span the escaped text
  // between the blanks.
  EXPECT_EQ(U8(column.name), "Amt#1");
  EXPECT_EQ(U8(formula.substr(column.start, column.end - column.start)), "Amt'#1");
  EXPECT_TRUE(column.ownBrackets);
}

TEST(StructuredReference, NoneWithoutABracket) {
  EXPECT_EQ(ReadStructuredReference(u"=Sales+1", 1).outcome, StructuredRead::Outcome::None);
  // A name with no bracket after it, or a bracket after a number, is no structured reference.
  EXPECT_EQ(ReadStructuredReference(u"=1[2]", 1).outcome, StructuredRead::Outcome::None);
}

TEST(StructuredReference, ColumnNamesNeedBracketsForSpecialCharactersButNotForBlanks) {
  for (const char16_t* name : {u"a,b", u"a:b", u"a.b", u"a$b", u"a+b", u"a/b", u"a\"b", u"a{b", u"a\nb"}) {
    EXPECT_TRUE(ColumnNeedsOwnBrackets(name)) << U8(name);
  }
  for (const char16_t* name : {u"plain", u"two words", u"a_b", u"a%b", u"a(b)", u"Ä"}) {
    EXPECT_FALSE(ColumnNeedsOwnBrackets(name)) << U8(name);
  }
  // Each ', [, ] and # gets a ' before it: ' gives '', [ gives '[, x stays, ] gives '], # gives
  // '#, and the last ' gives ''.
  EXPECT_EQ(U8(EscapedColumnName(u"'[x]#'")), "'''[x']'#''");
}

// The scanner that both the renaming and the reference styles walk with
// still leaves a structured reference whole where no list is renamed.
TEST(StructuredReference, ReferenceStylesLeaveStructuredReferencesAlone) {
  // The A1 at row 1, column 1 becomes RC, while A1 and B2 inside the brackets are column names and
  // stay.
  EXPECT_EQ(U8(FormulaA1ToR1C1(u"=Sales[[A1]]+[@[B2]]+A1", 1, 1)), "=Sales[[A1]]+[@[B2]]+RC");
  // Shifting by one row turns A1 into A2 but leaves the column range [[A1]:[B2]] as written.
  EXPECT_EQ(U8(ShiftA1Formula(u"=Sales[[A1]:[B2]]+A1", 1, 0)), "=Sales[[A1]:[B2]]+A2");
}

}  // namespace
}  // namespace sheet
