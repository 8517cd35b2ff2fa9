/*
 * Checks LayOutPageText, which splits a text into words and returns each word as a piece with an
 * x, a y and its text, placed within a box of a given width, with full lines stretched to the
 * right edge. Each case in the table runs through a font of fixed widths, so every expected
 * position can be worked out by hand. The first word of every line sits at x 12, and each further
 * line lies 15 lower.
 */
#include "PageText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// How a piece shows when a case fails.
std::ostream& operator<<(std::ostream& out, const TPageTextPiece& piece) {
  // Lets gtest print an expected or actual piece as (x, y) "text" when the vectors of a case
  // differ.
  return out << "(" << piece.X << ", " << piece.Y << ") \"" << piece.Text << "\"";
}

namespace {

// A font in which every character but the blank is 10 pixels wide, a
// blank 4, and "Tg" 10 high: lines lie 15 apart.
TPageTextFont TestFont() {
  TPageTextFont font;
  // Sums the widths character by character, so "aaa bbb" is 30 + 4 + 30 = 64, and a gap at single
  // spacing is the blank's 4 pixels.
  font.TextWidth = [](const std::string& text) {
    int width = 0;
    for (const char c : text) width += c == ' ' ? 4 : 10;
    return width;
  };
  font.TextHeight = [](const std::string&) { return 10; };
  return font;
}

// One row of the table: the three inputs of the layout call, and the pieces it must return, in
// order.
struct LayoutCase {
  // Names the case in gtest's output through the operator<< below.
  const char* what;
  const char* text;
  int boxWidth;  // the stretched width is 28 less
  // The y of the first line's pieces; each later line adds 15.
  int top;
  std::vector<TPageTextPiece> pieces;
};

std::ostream& operator<<(std::ostream& out, const LayoutCase& layout) { return out << layout.what; }

// Runs the single test below once for each LayoutCase in the table.
class PageTextLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PageTextLayout, DrawsEachWordWhereTheRulesPutIt) {
  const LayoutCase& layout = GetParam();
  // Compares whole vectors, so a missing, extra or reordered piece fails just as a wrong position
  // does.
  EXPECT_EQ(LayOutPageText(layout.text, layout.boxWidth, layout.top, TestFont()), layout.pieces);
}

// Widths: a three-letter word 30, a blank 4.  With a box of 126 the
// stretched width is 98: "aaa bbb ccc" is exactly 98 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTextLayout,
    ::testing::Values(
        LayoutCase{"an empty text draws nothing", "", 474, 22, {}},
        LayoutCase{"one word at the left edge and the top", "Hello", 474, 22, {{12, 22, "Hello"}}},
        LayoutCase{"the last line keeps single spacing", "aaa bbb", 474, 38,
                   {{12, 38, "aaa"}, {46, 38, "bbb"}}},
        LayoutCase{"a full line is stretched to the right edge, the gaps shared out",
                   "aaa bbb ccc ddd", 125, 22,
                   // 97 wide: one gap takes the 37 pixels left over
                   {{12, 22, "aaa"}, {79, 22, "bbb"}, {12, 37, "ccc"}, {46, 37, "ddd"}}},
        LayoutCase{"a line exactly as wide as the maximum still takes the word", "aaa bbb ccc ddd",
                   126, 22,
                   {{12, 22, "aaa"}, {46, 22, "bbb"}, {80, 22, "ccc"}, {12, 37, "ddd"}}},
        LayoutCase{"the integer division drops the rest of the gap width", "aaa bbb ccc ddd", 127,
                   22,
                   // 99 wide, 98 used by the words: (99 - 98 + 8) / 2 = 4 each
                   {{12, 22, "aaa"}, {46, 22, "bbb"}, {80, 22, "ccc"}, {12, 37, "ddd"}}},
        LayoutCase{"the text's last word joins only a line that stays strictly narrower",
                   "aaa bbb ccc", 126, 22,
                   {{12, 22, "aaa"}, {80, 22, "bbb"}, {12, 37, "ccc"}}},
        LayoutCase{"the text's last word joins a line that then stays narrower", "aaa bbb ccc", 127,
                   22, {{12, 22, "aaa"}, {46, 22, "bbb"}, {80, 22, "ccc"}}},
        LayoutCase{"two blanks make an empty word: its neighbours lie two gaps apart",
                   "aaa  bbb ccc ddd", 126, 22,
                   // gap (98 - 68 + 8) / 2 = 19
                   {{12, 22, "aaa"}, {80, 22, "bbb"}, {12, 37, "ccc"}, {46, 37, "ddd"}}},
        LayoutCase{"leading blanks indent the first line by one gap each", "  aaa", 474, 22,
                   {{20, 22, "aaa"}}},
        LayoutCase{"a first word wider than the line is drawn alone, overrunning the edge",
                   "wwwwwwwwwwww bbb", 126, 22, {{12, 22, "wwwwwwwwwwww"}, {12, 37, "bbb"}}},
        LayoutCase{"a word that does not fit behind a single word joins it at single spacing",
                   "aaaaaaa bbbbbbb ccc", 126, 22,
                   {{12, 22, "aaaaaaa"}, {86, 22, "bbbbbbb"}, {12, 37, "ccc"}}},
        LayoutCase{"a trailing blank ends the last word", "aaa bbb ", 474, 22,
                   {{12, 22, "aaa"}, {46, 22, "bbb"}}},
        LayoutCase{"many lines, each stretched but the last", "aa bb cc dd ee ff gg hh", 100, 10,
                   // 72 wide: "aa bb cc" is 68; the gap is (72 - 68 + 8) / 2 = 6
                   {{12, 10, "aa"},
                    {38, 10, "bb"},
                    {64, 10, "cc"},
                    {12, 25, "dd"},
                    {38, 25, "ee"},
                    {64, 25, "ff"},
                    {12, 40, "gg"},
                    {36, 40, "hh"}}}));

// A null pointer is a separate case from the table's empty string, and it too must yield no
// pieces.
TEST(PageText, NullTextDrawsNothing) {
  EXPECT_TRUE(LayOutPageText(nullptr, 474, 22, TestFont()).empty());
}

}  // namespace
