// How the main window's two grids draw their cells: colours for header
// cells, the current row and ordinary cells; a status colour from a marker
// character at the end of a cell's text; an alignment code per column; a
// path column whose text is shortened to fit.  Also the text of the grids'
// sizes and counts.
//
// Paths are Linux paths: a folder ends at "/".  Linux has no drive letters,
// so the drive rule (two leading characters, the second ":") only fits a
// text like "C:/x"; an absolute path has no drive, and its leading "/" stays
// in front of the "..." marker, as does the leading separator of any path
// that starts with one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vcl/TStringGrid.h"

class QFont;
class QFontMetrics;
class QPalette;
class QColor;

// Bits of a grid's Tag read by the painter.
inline constexpr std::int32_t gtHighlightCurrentRow = 1;
inline constexpr std::int32_t gtFocusedHeaderColour = 2;

// Alignment codes: two bits per column, column c at bits 2c and 2c + 1.
enum TCellAlignment : std::uint32_t { caLeft = 0, caRight = 1, caPath = 2, caLeftToo = 3 };
TCellAlignment ColumnAlignment(std::uint32_t AlignWord, int Col);
inline constexpr std::uint32_t kFileGridAlignment = 0x156;    // path, four right, left
inline constexpr std::uint32_t kStatusGridAlignment = 0x154;  // left, four right

// The status markers a cell text may end with; never drawn.
inline constexpr char kRedMarker = '\x01';
inline constexpr char kGreenMarker = '\x02';

// Colours by their Windows system colour index.
enum TSysColor : int {
  clActiveCaption = 2,
  clInactiveCaption = 3,
  clWindow = 5,
  clWindowText = 8,
  clCaptionText = 9,
  clActiveBorder = 10,
  clInactiveBorder = 11,
  clBtnText = 18,
  clInactiveCaptionText = 19,
};
// The desktop palette's colour that plays the part of a system colour.
QColor SysColor(TSysColor Index, const QPalette& Palette);

struct TCellColours {
  TSysColor Text;
  TSysColor Background;
  bool Ordinary;  // neither a header cell nor a highlighted current row
};
TCellColours ChooseCellColours(std::int32_t GridTag, bool GridFocused, bool Fixed,
                               bool InCurrentRow, int Row);

// The text without its marker, and the colour the marker asks for: red for
// code 1, green for code 2, the window text otherwise.  A last character of
// code 0 to 4 is a marker.
struct TMarkedText {
  std::string Text;
  enum { mcNone, mcRed, mcGreen } Colour;
};
TMarkedText TakeStatusMarker(std::string Text);

// Paints one cell of the grid on its canvas.
void DrawStatusGridCell(vcl::TStringGrid& Grid, int ACol, int ARow, QRect Rect,
                        vcl::TGridDrawState State, std::uint32_t AlignWord);

// The width of a text in pixels.
using TTextWidth = std::function<int(std::string_view)>;
TTextWidth MeasureWith(const QFontMetrics& Metrics);

// The path with as many leading folders replaced by "..." as it takes to
// fit the width; the file name itself is never shortened.
std::string ShortenPathToWidth(const std::string& Path, const TTextWidth& Width, int MaxWidth);
std::string ShortenPathToWidth(const std::string& Path, const QFontMetrics& Canvas, int MaxWidth);

// Removes a folder text's first folder, putting "..." and "/" in its place.
void DropLeadingFolder(std::string& Folder);

// The longest beginning of the text (whole characters) that fits the width,
// with ".." appended when characters were cut.
std::string FitTextToWidth(const std::string& Text, const TTextWidth& Width, int MaxWidth);
std::string FitTextToWidth(const QFont& Font, const std::string& Text, int MaxWidth);

// A path cell's text for its column: leading folders replaced by "..." as
// far as needed, then the name cut with ".." only when it alone is too
// wide, both to the column's width less the text's margins.
std::string FitPathToColumn(const std::string& Path, const TTextWidth& Width, int ColumnWidth);
// The same in a font, kept for each text, font and width once worked out.
const std::string& FittedPath(const std::string& Path, const QFont& Font, int ColumnWidth);

// The plug-in's own number format, "." and a blank, for every conversion of
// a number to text in the process from now on.
void UsePluginNumberFormat();

// The number in groups of three digits separated by blanks.  Sets the
// plug-in's number format for the rest of its life.
std::string FormatSizeDigits(std::int64_t Value);
