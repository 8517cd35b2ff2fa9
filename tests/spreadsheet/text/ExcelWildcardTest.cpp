/*
 * Tests the wildcard matching behind the LookAt part and whole options. Each case gives a text, a
 * pattern and whether case must match, and expects two results: one for a match anywhere in the
 * text (WildcardContains) and one for a match of the whole text (WildcardEquals). In the patterns
 * "*" stands for any run, "?" for exactly one UTF-16 unit, and "~" makes the next character
 * literal. Parameterised suites cover literals, case, stars, question marks and escapes. Two
 * single tests follow: one for characters that take two units, and one for a long run of stars
 * that must not slow the match down.
 */
#include "ExcelWildcard.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"

namespace sheet {
namespace {

using testing::U16;

// contains is the expected result for a match anywhere in text, and equals for a match of the
// whole text.
struct WildcardCase {
  const char* text;
  const char* what;
  bool matchCase;
  bool contains;  // LookAt part
  bool equals;    // LookAt whole
};

// Lets gtest print a failing case as its pattern and text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const WildcardCase& c) {
  return out << "\"" << c.what << "\" in \"" << c.text << "\"" << (c.matchCase ? " (case)" : "");
}

class Wildcards : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcards, MatchAsFindDoes) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardContains(U16(c.text), U16(c.what), c.matchCase), c.contains) << "part";
  EXPECT_EQ(WildcardEquals(U16(c.text), U16(c.what), c.matchCase), c.equals) << "whole";
}

INSTANTIATE_TEST_SUITE_P(
    Literals, Wildcards,
    ::testing::Values(
        WildcardCase{"hello world", "world", false, true, false},
        WildcardCase{"hello world", "hello world", false, true, true},
        WildcardCase{"hello", "hello world", false, false, false},
        WildcardCase{"", "", false, true, true}, WildcardCase{"abc", "", false, true, false},
        WildcardCase{"", "a", false, false, false}));

INSTANTIATE_TEST_SUITE_P(
    Case, Wildcards,
    ::testing::Values(
        WildcardCase{"Hello World", "hello", false, true, false},
        WildcardCase{"Hello World", "hello", true, false, false},
        WildcardCase{"Hello World", "Hello", true, true, false},
        WildcardCase{"ÄPFEL", "äpfel", false, true, true},   // beyond ASCII
        WildcardCase{"ÄPFEL", "äpfel", true, false, false},
        WildcardCase{"ΣΟΦΙΑ", "σοφια", false, true, true},
        WildcardCase{"straße", "STRASSE", false, false, false}));  // one to one only

INSTANTIATE_TEST_SUITE_P(
    Star, Wildcards,
    ::testing::Values(
        WildcardCase{"abc", "a*c", false, true, true}, WildcardCase{"ac", "a*c", false, true, true},
        WildcardCase{"abcd", "a*c", false, true, false}, WildcardCase{"xabcx", "a*c", false, true, false},
        WildcardCase{"anything", "*", false, true, true}, WildcardCase{"", "*", false, true, true},
        WildcardCase{"", "**", false, true, true}, WildcardCase{"abcabc", "*bc", false, true, true},
        WildcardCase{"aXbXc", "a*b*c", false, true, true}, WildcardCase{"acb", "a*b*c", false, false, false},
        WildcardCase{"mississippi", "m*iss*ppi", false, true, true},
        WildcardCase{"mississippi", "m*issip*i", false, true, true},
        WildcardCase{"mississippi", "*sip*", false, true, true},
        WildcardCase{"mississippi", "m*x*", false, false, false}));

INSTANTIATE_TEST_SUITE_P(
    Question, Wildcards,
    ::testing::Values(
        WildcardCase{"cat", "c?t", false, true, true}, WildcardCase{"ct", "c?t", false, false, false},
        WildcardCase{"coat", "c?t", false, false, false}, WildcardCase{"scatter", "c?t", false, true, false},
        WildcardCase{"ab", "???", false, false, false}, WildcardCase{"abc", "???", false, true, true},
        WildcardCase{"abcd", "???", false, true, false}, WildcardCase{"a", "?*", false, true, true},
        WildcardCase{"", "?*", false, false, false}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, Wildcards,
    ::testing::Values(
        WildcardCase{"a*b", "a~*b", false, true, true}, WildcardCase{"axb", "a~*b", false, false, false},
        WildcardCase{"what?", "what~?", false, true, true}, WildcardCase{"whats", "what~?", false, false, false},
        WildcardCase{"a~b", "a~~b", false, true, true}, WildcardCase{"ab", "a~~b", false, false, false},
        WildcardCase{"50~", "50~", false, true, true},    // a "~" at the end is itself
        WildcardCase{"50", "50~", false, false, false},
        WildcardCase{"ab", "~a~b", false, true, true},    // "~" before a plain character
        WildcardCase{"x*y*z", "*~**", false, true, true}, WildcardCase{"xyz", "*~**", false, false, false},
        WildcardCase{"A~", "a~", false, true, true}));

TEST(Wildcards, MatchByUtf16Unit) {
  const std::u16string emoji = u"x\U0001F600y";  // one character, two units
  EXPECT_TRUE(WildcardEquals(emoji, u"x??y", true));
  EXPECT_FALSE(WildcardEquals(emoji, u"x?y", true));
  EXPECT_TRUE(WildcardContains(emoji, u"\U0001F600", false));
}

TEST(Wildcards, StayFastOnHostilePatterns) {
  // Each "*" is only ever moved forward, so this finishes at once rather
  // than trying every way to split the text.
  const std::u16string text(5000, u'a');
  std::u16string what;
  // The pattern is 200 "*a" pairs followed by "*b". The text has no "b", so both lookups fail.
  for (int i = 0; i < 200; ++i) what += u"*a";
  what += u"*b";
  EXPECT_FALSE(WildcardEquals(text, what, false));
  EXPECT_FALSE(WildcardContains(text, what, false));
  // Once a "b" is appended, the same pattern is found in the text.
  EXPECT_TRUE(WildcardContains(text + u"b", what, false));
}

}  // namespace
}  // namespace sheet
