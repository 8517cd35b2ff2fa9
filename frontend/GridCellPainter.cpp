/*
 * Paints the main window's grid cells and shortens path text to fit. ChooseCellColours picks
 * system colour indices, which SysColor turns into palette colours. TakeStatusMarker strips a
 * trailing marker byte, which may turn ordinary cells red or green, and ColumnAlignment reads each
 * column's alignment from a packed word. Path columns go through FittedPath, then
 * ShortenPathToWidth, then FitTextToWidth. FittedPath keeps a static cache, and FormatSizeDigits
 * changes the process's number format on every call.
 */
#include "GridCellPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <unordered_map>
#include <vector>

#include "system/NumberFormat.h"

namespace {

// Stands in for dropped leading folders; kCutMark goes after text cut mid-name; kPathGap is taken
// off a path column's width before fitting.
constexpr std::string_view kMarker = ".../";
constexpr const char* kCutMark = "..";
constexpr int kTextIndent = 3;
constexpr int kHeaderIndent = 5;
constexpr int kRightGap = 8;
constexpr int kPathGap = 11;

// In UTF-8 a continuation byte has the top bits 10, so the bytes that do not match start
// characters.
bool IsContinuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0u) == 0x80u; }

// The byte length of each leading run of whole characters, one per character.
std::vector<std::size_t> CharacterEnds(const std::string& text) {
  // For "aé" (bytes a, C3, A9) the ends are {1, 3}; an empty text gives an empty list.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || !IsContinuationByte(text[i])) ends.push_back(i);
  }
  return ends;
}

QString FromBytes(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TCellAlignment ColumnAlignment(std::uint32_t AlignWord, int Col) {
  // The 32-bit word holds sixteen 2-bit codes, so columns outside 0..15 read as caLeft. With
  // 0x156, column 0 gives 2 (caPath), columns 1 to 4 give 1 (caRight) and column 5 gives 0.
  if (Col < 0 || Col >= 16) return caLeft;
  return static_cast<TCellAlignment>((AlignWord >> (2 * Col)) & 3u);
}

// The desktop has no system colours by number; each takes the palette role
// that does the same job.
QColor SysColor(TSysColor Index, const QPalette& Palette) {
  switch (Index) {
    case clActiveCaption: return Palette.color(QPalette::Active, QPalette::Highlight);
    case clCaptionText: return Palette.color(QPalette::Active, QPalette::HighlightedText);
    case clInactiveCaption: return Palette.color(QPalette::Active, QPalette::Highlight).lighter(160);
    case clInactiveCaptionText: return Palette.color(QPalette::Active, QPalette::Text);
    case clWindow: return Palette.color(QPalette::Base);
    case clWindowText: return Palette.color(QPalette::Text);
    case clActiveBorder: return Palette.color(QPalette::Mid);
    case clInactiveBorder: return Palette.color(QPalette::Button);
    case clBtnText: return Palette.color(QPalette::ButtonText);
  }
  // Reached for a value outside the listed indices.
  return Palette.color(QPalette::Text);
}

TCellColours ChooseCellColours(std::int32_t GridTag, bool GridFocused, bool Fixed,
                               bool InCurrentRow, int Row) {
  if (Fixed) {
    // Only row 0 of a focused grid with the gtFocusedHeaderColour bit gets the active border;
    // other header cells get the inactive one.
    const bool active = (GridTag & gtFocusedHeaderColour) != 0 && GridFocused && Row == 0;
    return {clBtnText, active ? clActiveBorder : clInactiveBorder, false};
  }
  if (InCurrentRow && (GridTag & gtHighlightCurrentRow) != 0) {
    if (GridFocused) return {clCaptionText, clActiveCaption, false};
    return {clInactiveCaptionText, clInactiveCaption, false};
  }
  // Only this case is Ordinary, the one case where a status marker may change the text colour.
  return {clWindowText, clWindow, true};
}

TMarkedText TakeStatusMarker(std::string Text) {
  TMarkedText marked{std::move(Text), TMarkedText::mcNone};
  if (marked.Text.empty()) return marked;
  const auto last = static_cast<unsigned char>(marked.Text.back());
  // Any last byte from 0 to 4 is removed, but only 1 and 2 set a colour; "ok\x02" gives "ok" in
  // green.
  if (last > 4) return marked;
  if (last == 1) marked.Colour = TMarkedText::mcRed;
  if (last == 2) marked.Colour = TMarkedText::mcGreen;
  marked.Text.pop_back();
  return marked;
}

TTextWidth MeasureWith(const QFontMetrics& Metrics) {
  // Metrics is captured by copy, so the function keeps working after a temporary QFontMetrics is
  // gone.
  return [Metrics](std::string_view text) { return Metrics.horizontalAdvance(FromBytes(text)); };
}

void DropLeadingFolder(std::string& Folder) {
  if (Folder.empty()) return;
  // The lone root has no folder to drop and becomes empty.
  if (Folder == "/") {
    Folder.clear();
    return;
  }
  const bool leadingSlash = Folder.front() == '/';
  if (leadingSlash) Folder.erase(0, 1);
  // The marker an earlier pass left; a hidden folder's own leading dot is
  // no marker and goes like any other folder.
  if (Folder.starts_with(kMarker)) Folder.erase(0, kMarker.size());
  // "/a/b/" becomes "/.../b/", then "/.../", then "/"; a leading slash is taken off first and put
  // back at the end.
  const std::size_t slash = Folder.find('/');
  if (slash != std::string::npos) {
    Folder = std::string(kMarker) + Folder.substr(slash + 1);
  } else {
    Folder.clear();
  }
  if (leadingSlash) Folder.insert(0, 1, '/');
}

std::string ShortenPathToWidth(const std::string& Path, const TTextWidth& Width, int MaxWidth) {
  std::string result = Path;
  // Texts of at most two bytes are returned unchanged.
  if (Path.size() <= 2) return result;
  const std::size_t lastSlash = Path.rfind('/');
  std::string folder = lastSlash == std::string::npos ? std::string() : Path.substr(0, lastSlash + 1);
  const std::string name = lastSlash == std::string::npos ? Path : Path.substr(lastSlash + 1);
  std::string drive;
  // A "C:" prefix is held apart and is dropped only after the folders have become "/.../".
  if (folder.size() >= 2 && folder[1] == ':') {
    drive = folder.substr(0, 2);
    folder.erase(0, 2);
  }
  const std::string rootMarker = "/" + std::string(kMarker);
  // One folder goes per pass until the text fits or nothing but the name is left. "/home/u/f.txt"
  // gives "/.../u/f.txt", "/.../f.txt", ".../f.txt", then "f.txt". Any width still too large is
  // left for FitTextToWidth.
  while (Width(result) > MaxWidth && (!folder.empty() || !drive.empty())) {
    if (folder == rootMarker) {
      drive.clear();
      folder = std::string(kMarker);
    } else if (folder.empty()) {
      drive.clear();
    } else {
      DropLeadingFolder(folder);
    }
    result = drive + folder + name;
  }
  return result;
}

std::string ShortenPathToWidth(const std::string& Path, const QFontMetrics& Canvas, int MaxWidth) {
  return ShortenPathToWidth(Path, MeasureWith(Canvas), MaxWidth);
}

// A longer beginning is never narrower than a shorter one, so the longest
// that fits is found by halving: a few measurements, not one a character.
std::string FitTextToWidth(const std::string& Text, const TTextWidth& Width, int MaxWidth) {
  const std::vector<std::size_t> ends = CharacterEnds(Text);
  // An empty text, or one that already fits, comes back with no "..".
  if (ends.empty() || Width(Text) <= MaxWidth) return Text;
  std::size_t fitting = 0;  // characters known to fit
  std::size_t tooMany = ends.size();  // characters known not to fit
  // The first `fitting` characters fit and the first `tooMany` do not. With 10 characters of which
  // 6 fit, middle goes 5, 7, 6, then the loop ends with fitting 6.
  while (tooMany - fitting > 1) {
    const std::size_t middle = fitting + (tooMany - fitting) / 2;
    if (Width(std::string_view(Text).substr(0, ends[middle - 1])) <= MaxWidth) {
      fitting = middle;
    } else {
      tooMany = middle;
    }
  }
  // When not even one character fits, the result is ".." alone.
  return Text.substr(0, fitting == 0 ? 0 : ends[fitting - 1]) + kCutMark;
}

std::string FitTextToWidth(const QFont& Font, const std::string& Text, int MaxWidth) {
  return FitTextToWidth(Text, MeasureWith(QFontMetrics(Font)), MaxWidth);
}

// Folders go before any character of the name: both steps work to the room
// the text is drawn in, so a name that fits keeps its extension.
std::string FitPathToColumn(const std::string& Path, const TTextWidth& Width, int ColumnWidth) {
  // The room is the column width less kPathGap; for example, 120 gives 109.
  const int room = ColumnWidth - kPathGap;
  return FitTextToWidth(ShortenPathToWidth(Path, Width, room), Width, room);
}

// A grid repaints its path cells on every scroll and row change, with the
// same texts at the same widths: each is shortened once per font and width.
// Painting runs on the windows' thread only.
const std::string& FittedPath(const std::string& Path, const QFont& Font, int ColumnWidth) {
  static std::unordered_map<std::string, std::string> fitted;
  constexpr std::size_t kMostKept = 4096;
  // The font key, width and path are joined by newlines, so each combination gets its own entry.
  std::string key = Font.key().toStdString();
  key += '\n';
  key += std::to_string(ColumnWidth);
  key += '\n';
  key += Path;
  if (const auto found = fitted.find(key); found != fitted.end()) return found->second;
  // The whole cache is dropped at 4096 entries. A returned reference stays valid until a later
  // call clears the cache.
  if (fitted.size() >= kMostKept) fitted.clear();
  return fitted.emplace(std::move(key), FitPathToColumn(Path, MeasureWith(QFontMetrics(Font)), ColumnWidth))
      .first->second;
}

void UsePluginNumberFormat() { win::SetNumberFormat({u'.', u' '}); }

std::string FormatSizeDigits(std::int64_t Value) {
  // Runs on every call, so the format is set again each time a size is formatted.
  UsePluginNumberFormat();
  // The magnitude as unsigned, so that the smallest value has one too.
  std::uint64_t magnitude = Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For "1234567", blanks go before the digits whose count from the end is a multiple of three,
    // giving "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return Value < 0 ? "-" + grouped : grouped;
}

void DrawStatusGridCell(vcl::TStringGrid& Grid, int ACol, int ARow, QRect Rect,
                        vcl::TGridDrawState State, std::uint32_t AlignWord) {
  QPainter* canvas = Grid.Canvas();
  // A grid without a canvas draws nothing.
  if (canvas == nullptr) return;
  canvas->setFont(Grid.font());
  const QFontMetrics metrics(Grid.font());
  const bool fixed = (State & vcl::gdFixed) != 0;
  const TCellColours colours =
      ChooseCellColours(Grid.Tag, Grid.hasFocus(), fixed, Grid.Row() == ARow, ARow);

  const TMarkedText marked = TakeStatusMarker(Grid.Cell(ACol, ARow));
  std::string text = marked.Text;
  QColor textColour = SysColor(colours.Text, Grid.palette());
  // A header or highlighted current row keeps its system text colour; the marker is still
  // stripped.
  if (colours.Ordinary && marked.Colour == TMarkedText::mcRed) textColour = QColor(255, 0, 0);
  if (colours.Ordinary && marked.Colour == TMarkedText::mcGreen) textColour = QColor(0, 200, 0);

  int left = Rect.left() + kTextIndent;
  bool alignRight = false;
  // Header cells ignore the alignment word and are indented by kHeaderIndent.
  if (fixed) {
    left = Rect.left() + kHeaderIndent;
  } else {
    switch (ColumnAlignment(AlignWord, ACol)) {
      case caRight: alignRight = true; break;
      case caPath: text = FittedPath(text, Grid.font(), Grid.ColWidth(ACol)); break;
      case caLeft:
      case caLeftToo: break;
    }
  }
  // Centred on the grid's default row height, not on the height of Rect.
  const int top = Rect.top() + (Grid.DefaultRowHeight() - metrics.height()) / 2;

  canvas->fillRect(Rect, SysColor(colours.Background, Grid.palette()));
  // Clipping keeps overlong text inside the cell and is turned off again before the header's edge
  // lines.
  canvas->setClipRect(Rect);
  canvas->setPen(textColour);
  const QString shown = FromBytes(text);
  // With a right edge of 99 and text 40 pixels wide, x is 100 - 8 - 40 = 52.
  const int x = alignRight ? Rect.right() + 1 - kRightGap - metrics.horizontalAdvance(shown) : left;
  canvas->drawText(QPoint(x, top + metrics.ascent()), shown);
  canvas->setClipping(false);
  if (fixed) {
    // An etched edge: a sunken line with a raised one inside it.
    const QPalette& palette = Grid.palette();
    const QRect outer = Rect.adjusted(0, 0, -1, -1);
    canvas->setPen(palette.color(QPalette::Dark));
    canvas->drawLine(outer.topLeft(), outer.topRight());
    canvas->drawLine(outer.topLeft(), outer.bottomLeft());
    canvas->setPen(palette.color(QPalette::Light));
    canvas->drawLine(outer.bottomLeft(), outer.bottomRight());
    canvas->drawLine(outer.topRight(), outer.bottomRight());
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    canvas->drawLine(inner.topLeft(), inner.topRight());
    canvas->drawLine(inner.topLeft(), inner.bottomLeft());
    canvas->setPen(palette.color(QPalette::Dark));
    canvas->drawLine(inner.bottomLeft(), inner.bottomRight());
    canvas->drawLine(inner.topRight(), inner.bottomRight());
  }
}
