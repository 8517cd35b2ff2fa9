// The texts of cells as XML carries them: which need their blanks kept
// (xml:space), and a text printed in place being what the whole conversion
// and XML's printing give, for texts on either side of the quick way
// through plain ASCII.
#include "model/StringEscapes.h"

#include <gtest/gtest.h>

#include <string>

#include "package/XmlDocument.h"
#include "system/TextCodec.h"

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

// The same reasons at every place of texts of every length, among words
// with single blanks and characters below the blank that are no reason.
TEST(StringEscapesTest, BlanksNeedKeepingAtEveryLengthAndPlace) {
  struct Insert {
    std::u16string units;
    bool reason;
  };
  const Insert inserts[] = {{u"", false},    {u" ", false},   {u"\x01", false}, {u" \x01 ", false},
                            {u"  ", true},   {u"\t", true},  {u"\n", true},    {u"\r", true}};
  for (std::size_t length = 2; length <= 40; ++length) {
    for (const Insert& insert : inserts) {
      for (std::size_t at = 1; at < length; ++at) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(i % 4 == 3 ? u' ' : u'w');
        text.front() = u'w';
        text.back() = u'w';
        // Where the insert meets a blank of the words, two blanks are a
        // reason of their own.
        text.insert(at, insert.units);
        const bool meets = !insert.units.empty() && ((insert.units.front() == u' ' && text[at - 1] == u' ') ||
                                                     (insert.units.back() == u' ' && text[at + insert.units.size()] == u' '));
        EXPECT_EQ(NeedsSpacePreserved(text), insert.reason || meets)
            << length << " " << at << " " << std::string(text.begin(), text.end());
      }
    }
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

// Texts of every length up to three steps of the quick way and its rest,
// with a unit that needs more than widening at every place in turn: what
// is read is the text converted and its escapes decoded.
TEST(StringEscapesTest, ReadTextIsTheConvertedTextAtEveryLengthAndPlace) {
  const std::string inserts[] = {"", "_", "_x0041_", "\xC3\xA9", "\xE2\x82\xAC", "\x7F", "\x01", "~"};
  for (std::size_t length = 0; length <= 50; ++length) {
    for (const std::string& insert : inserts) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
        bytes.insert(at, insert);
        std::u16string read = u"before|";
        AppendXmlText(bytes, read);
        EXPECT_EQ(read, u"before|" + DecodeEscapes(win::Utf8ToUtf16(bytes))) << bytes;
      }
    }
  }
}

// The same for printing: every unit XML would print otherwise, or that is
// no ASCII, at every place of texts of every length.
TEST(StringEscapesTest, PrintedTextIsTheConvertedTextAtEveryLengthAndPlace) {
  const char16_t inserts[] = {u' ', u'~', u'\x7F', u'_', u'&', u'<', u'>', u'\x1F', u'\t', u'\x80',
                              u'\xE9', u'\x100', u'\x7F41', u'\x8000', u'\xD83D', u'\xFFFE', u'\xFFFF'};
  for (std::size_t length = 0; length <= 50; ++length) {
    for (const char16_t insert : inserts) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'A' + i % 26));
        text.insert(at, 1, insert);
        std::string out = "before|";
        AppendPrintedXmlText(out, text);
        std::string expected = "before|";
        AppendPrintedText(expected, ToXmlText(text));
        EXPECT_EQ(out, expected) << length << " " << at << " " << static_cast<int>(insert);
      }
    }
  }
}

}  // namespace
}  // namespace sheet
