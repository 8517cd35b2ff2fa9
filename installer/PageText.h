// The wizard's page text: one paragraph word-wrapped to the paint box and
// justified, every full line stretched to the same right edge by widening
// the gaps between its words, the last line kept at single spacing.
//
// The layout knows no pixels of its own: the paint routine hands it the
// font's measures and draws the pieces it answers, so that the line
// breaking can be checked without a screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TPageTextPiece {
  int X = 0;
  int Y = 0;
  std::string Text;
  bool operator==(const TPageTextPiece&) const = default;
};

struct TPageTextFont {
  // Widths and heights in pixels of texts in the box's font.
  std::function<int(const std::string&)> TextWidth;
  std::function<int(const std::string&)> TextHeight;
};

// The words of Text as they are drawn in a box of BoxWidth pixels whose
// first line has its top at Top.  Only blanks separate words; two blanks in
// a row make an empty word between them.  Null or empty text draws nothing.
std::vector<TPageTextPiece> LayOutPageText(const char* Text, int BoxWidth, int Top,
                                           const TPageTextFont& Font);

// Left edge of every line, and the part of the box's width that lines are
// not stretched into (12 on the left, 16 on the right).
inline constexpr int kPageTextLeft = 12;
inline constexpr int kPageTextMargins = 28;
// Added to the font's height of "Tg" between the tops of two lines.
inline constexpr int kPageTextLeading = 5;
