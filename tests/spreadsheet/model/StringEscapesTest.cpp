// The texts of cells as XML carries them: which need their blanks kept
// (xml:space), and a text printed in place being what the whole conversion
// and XML's printing give, for texts on either side of the quick way
// through plain ASCII.
#include "model/StringEscapes.h"

#include <gtest/gtest.h>

#include <string>

#include "package/XmlDocument.h"

namespace sheet {
namespace {

// A reader drops blanks at either end, folds a run of them into one and
// turns tabs and line ends into blanks; any of those needs them kept.
TEST(StringEscapesTest, BlanksThatAReaderWouldChangeNeedKeeping) {
  const struct {
    std::u16string text;
    bool preserve;
  } cases[] = {
      {u"", false},         {u"a", false},        {u"a b c", false},     {u"a \x01 b", false},
      {u"\x00E9 \x00E9", false}, {u" ", true},    {u" a", true},         {u"a ", true},
      {u"a  b", true},      {u"ab  ", true},      {u"\ta", true},        {u"a\tb", true},
      {u"a\nb", true},      {u"a\rb", true},      {u"a\r", true},        {u"a b  c d", true},
  };
  for (const auto& [text, preserve] : cases) {
    EXPECT_EQ(NeedsSpacePreserved(text), preserve) << std::string(text.begin(), text.end());
  }
}

TEST(StringEscapesTest, PrintedXmlTextIsTheConvertedTextPrinted) {
  const std::u16string texts[] = {u"",       u"plain words", u"a & b < c > d", u"<",           u"x>",
                                  u"_x0041_", u"snake_case",  u"del\x7F",        u"\x1F",        u"tab\there",
                                  u"\x00E9t\x00E9", u"\xD83D\xDE00", u"\xD83D", u"\xFFFE", u"~!09AZaz"};
  for (const std::u16string& text : texts) {
    std::string out = "before|";
    AppendPrintedXmlText(out, text);
    std::string expected = "before|";
    AppendPrintedText(expected, ToXmlText(text));
    EXPECT_EQ(out, expected);
  }
  EXPECT_EQ(ToXmlText(u"plain words"), "plain words");
  EXPECT_EQ(ToXmlText(u"_x0041_"), "_x005F_x0041_");
  EXPECT_EQ(ToXmlText(u"\x00E9"), "\xC3\xA9");
}

}  // namespace
}  // namespace sheet
