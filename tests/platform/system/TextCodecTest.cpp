/*
 * Tests the UTF-8 and UTF-16 conversions, the decoding and encoding of single code points, the
 * surrogate scan and the case mappings of system/TextCodec.h. Well-formed text must come back
 * unchanged after a round trip, while malformed input and lone surrogates turn into U+FFFD. Case
 * mapping works one code point at a time. A character whose counterpart is not a single unit stays
 * as it is.
 */
#include "system/TextCodec.h"

#include <gtest/gtest.h>


namespace {

using namespace win;

TEST(TextCodec, WellFormedTextSurvivesBothWays) {
  const std::string samples[] = {
      "",
      "plain ASCII ~!@#$%^&*()",
      "Fennick f\xC3\xBCr Excel",                        // two-byte characters
      "\xE2\x82\xAC \xE8\xA1\xA8 \xEF\xBF\xBD",          // three bytes, U+FFFD itself
      "\xF0\x9F\x98\x80 and \xF4\x8F\xBF\xBF",           // four bytes, up to U+10FFFF
      std::string("with\0zero", 9),
  };
  // The samples include the empty string and an embedded zero byte, so both conversions must work
  // by length and not stop at a terminator.
  for (const std::string& text : samples) {
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(Utf16ToUtf8(wide), text);
  }
  // A code point above U+FFFF must come out as a surrogate pair of two units.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(Utf8ToUtf16("\xC3\xA4\xE2\x82\xAC"), u"\u00E4\u20AC");
}

TEST(TextCodec, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string wide;
  };
  // The table shows each byte of a rejected sequence counting on its own: overlong,
  // surrogate-encoding and out-of-range sequences give one U+FFFD per byte. A lead byte followed
  // by ASCII gives one replacement and keeps the ASCII letter.
  const Case cases[] = {
      {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"truncated sequence at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
      {"lead byte followed by ASCII", "\xC3z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead bytes", "\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.wide) << c.what;
}

TEST(TextCodec, LoneSurrogatesBecomeReplacementCharacters) {
  // A high surrogate without a following low one, or a low one alone, is written as the three
  // UTF-8 bytes of U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD");  // cut pair
}

// A surrogate of either kind, and the units just outside their range, at
// every place of texts of every length.
TEST(TextCodec, SurrogatesAreSeenAtEveryLengthAndPlace) {
  struct Unit {
    char16_t unit;
    bool surrogate;
  };
  // The first six units sit just below, at both edges of and just above the surrogate range 0xD800
  // to 0xDFFF, and two more units lie outside it.
  const Unit units[] = {{0xD7FF, false}, {0xD800, true}, {0xDBFF, true}, {0xDC00, true},
                        {0xDFFF, true},  {0xE000, false}, {0x5800, false}, {0xF800, false}};
  // Every length from 0 to 20 and every position within it is tried, so the first, last and middle
  // places are all checked, and length 0 checks the empty text.
  for (std::size_t length = 0; length <= 20; ++length) {
    EXPECT_FALSE(HasSurrogate(std::u16string(length, u'a'))) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const Unit& u : units) {
        std::u16string text(length, u'a');
        text[at] = u.unit;
        EXPECT_EQ(HasSurrogate(text), u.surrogate) << length << " " << at << " " << static_cast<int>(u.unit);
      }
    }
  }
}

TEST(TextCodec, SingleCodePoints) {
  const std::string text = "a\xC3\xA4\xF0\x9F\x98\x80\x80";
  // pos advances past each decoded code point by 1, then 2, then 4 bytes. The trailing lone byte
  // is then consumed as one U+FFFD, which leaves pos at the text's size, 8.
  std::size_t pos = 0;
  EXPECT_EQ(DecodeUtf8(text, pos), U'a');
  EXPECT_EQ(DecodeUtf8(text, pos), U'\u00E4');
  EXPECT_EQ(DecodeUtf8(text, pos), U'\U0001F600');
  EXPECT_EQ(DecodeUtf8(text, pos), U'\uFFFD');
  EXPECT_EQ(pos, text.size());
  std::string out;
  AppendUtf8(out, U'\u20AC');
  AppendUtf8(out, 0x110000);  // no character: replaced
  EXPECT_EQ(out, "\xE2\x82\xAC\xEF\xBF\xBD");
}

TEST(CaseMapping, SimpleOneToOneMapping) {
  struct Case {
    char16_t ch, upper, lower;
  };
  const Case cases[] = {
      {u'a', u'A', u'a'},           {u'Z', u'Z', u'z'},          {u'1', u'1', u'1'},
      {u'\u00E4', u'\u00C4', u'\u00E4'},                          // a umlaut
      {u'\u00DF', u'\u00DF', u'\u00DF'},                          // sharp s has no single capital
      {u'\u03C3', u'\u03A3', u'\u03C3'},                          // Greek sigma
      {u'\u03C2', u'\u03A3', u'\u03C2'},                          // final sigma
      {u'\u0131', u'I', u'\u0131'},                               // dotless i
      {u'\u0130', u'\u0130', u'i'},                               // dotted capital I
      {u'\u1F80', u'\u1F88', u'\u1F80'},                          // alpha with subscript iota
      {u'\u1FA7', u'\u1FAF', u'\u1FA7'},
      {u'\u1FB3', u'\u1FBC', u'\u1FB3'},
      {u'\u1FF3', u'\u1FFC', u'\u1FF3'},
      {u'\u1F88', u'\u1F88', u'\u1F80'},
      {u'\u0430', u'\u0410', u'\u0430'},                          // Cyrillic a
      {u'\uFB01', u'\uFB01', u'\uFB01'},                          // ligature fi stays one unit
      {char16_t(0xD801), char16_t(0xD801), char16_t(0xD801)},     // surrogates stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharUpper(c.ch), c.upper) << int(c.ch);
    EXPECT_EQ(CharLower(c.ch), c.lower) << int(c.ch);
  }
  // A char32_t argument outside the 16-bit range is mapped too.
  EXPECT_EQ(CharUpper(U'\U00010428'), U'\U00010400');  // Deseret, outside the 16-bit range
  EXPECT_EQ(CharLower(U'\U00010400'), U'\U00010428');
}

TEST(CaseMapping, EightBitTextMapsCharacterByCharacter) {
  // The expected results show the text mapped code point by code point; sharp s keeps its form, as
  // in the single-character table.
  EXPECT_EQ(AnsiUpperCase("Stra\xC3\x9F" "e \xC3\xA4\xC3\xB6\xC3\xBC abc"),
            "STRA\xC3\x9F" "E \xC3\x84\xC3\x96\xC3\x9C ABC");
  EXPECT_EQ(AnsiLowerCase("\xC3\x84RGER \xCE\xA3"), "\xC3\xA4rger \xCF\x83");
  // Bytes that are no character pass unchanged, and so does a real U+FFFD.
  EXPECT_EQ(AnsiUpperCase("a\xFF" "b\xEF\xBF\xBD"), "A\xFF" "B\xEF\xBF\xBD");
  // A lead byte cut off at the end passes through unchanged, while the letter before it is still
  // mapped.
  EXPECT_EQ(AnsiLowerCase("X\xC3"), "x\xC3");
  // A mapping may change the length in bytes.
  EXPECT_EQ(AnsiUpperCase("\xC4\xB1"), "I");
}

}  // namespace
