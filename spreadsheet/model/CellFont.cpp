#include "CellFont.h"

#include <algorithm>

#include "Cell.h"
#include "Styles.h"
#include "Workbook.h"

namespace sheet {

namespace {

// A new font name is no longer the theme's font, and its character set is
// that of the new font.
FontProps Changed(const FontProps& font, const FontProps& change) {
  FontProps changed = font.MergedWith(change);
  if (change.name) {
    changed.scheme.reset();
    changed.charset.reset();
  }
  return changed;
}

// What a run that states a font of its own starts from: Excel takes such a
// run's font as complete, so a property it leaves out is off (bold, colour
// and the like); only the typeface and size fall back to the cell's.  A
// run that names its own typeface has the theme's font (the scheme) only
// when it says so: it is the cell's typeface alone that comes with it.
FontProps RunBase(const FontProps& cellFont, const FontProps& runFont) {
  FontProps base;
  base.name = cellFont.name;
  base.size = cellFont.size;
  base.family = cellFont.family;
  if (!runFont.name) {
    base.charset = cellFont.charset;
    base.scheme = cellFont.scheme;
  }
  return base;
}

FontProps RunFont(const TextRun& run, const FontProps& cellFont) {
  return run.font ? RunBase(cellFont, *run.font).MergedWith(*run.font) : cellFont;
}

// Splits the runs so that `at` (a position in the text) falls between two.
void SplitAt(std::vector<TextRun>& runs, std::size_t at) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t end = start + runs[i].text.size();
    if (at > start && at < end) {
      TextRun tail{runs[i].text.substr(at - start), runs[i].font};
      runs[i].text.resize(at - start);
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
      return;
    }
    start = end;
  }
}

// A place between the two halves of a surrogate pair moves to the pair's
// start (`outward` false) or end, so that no run holds half a character.
std::size_t OnCharacterBoundary(std::u16string_view text, std::size_t at, bool outward) {
  const bool insidePair = at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF &&
                          text[at] >= 0xDC00 && text[at] <= 0xDFFF;
  if (!insidePair) return at;
  return outward ? at + 1 : at - 1;
}

void MergeEqualNeighbours(std::vector<TextRun>& runs) {
  std::vector<TextRun> merged;
  for (TextRun& run : runs) {
    if (run.text.empty() && runs.size() > 1) continue;
    if (!merged.empty() && merged.back().font == run.font) {
      merged.back().text += run.text;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs = std::move(merged);
}

void ApplyToWholeCell(Cell& cell, const FontProps& change) {
  Styles& styles = cell.Book().StyleSheet();
  const std::size_t xf = cell.StyleIndex();
  cell.SetStyleIndex(styles.WithFont(xf, Changed(styles.FontOf(xf), change)));
  if (std::optional<RichString> text = cell.StringContent(); text && text->IsRich()) {
    for (TextRun& run : text->runs) {
      if (run.font) run.font = Changed(*run.font, change);
    }
    cell.StoreString(*text);
  }
}

}  // namespace

std::vector<FontProps> FontsOf(const Cell& cell, const std::optional<CharacterSpan>& span) {
  const FontProps& base = cell.Book().StyleSheet().FontOf(cell.StyleIndex());
  std::vector<FontProps> fonts;
  const std::optional<RichString> text = cell.StringContent();
  if (text && text->IsRich()) {
    const std::size_t from = span ? span->start : 0;
    const std::size_t to = span ? span->start + span->length : text->Text().size();
    std::size_t start = 0;
    for (const TextRun& run : text->runs) {
      const std::size_t end = start + run.text.size();
      if (end > from && start < to) fonts.push_back(RunFont(run, base));
      start = end;
    }
  }
  if (fonts.empty()) fonts.push_back(base);
  return fonts;
}

void ApplyFont(Cell& cell, const std::optional<CharacterSpan>& span, const FontProps& change) {
  cell.RequireWritable();
  std::optional<RichString> text = cell.StringContent();
  if (!span || !text) {
    ApplyToWholeCell(cell, change);
    cell.NoteFormatChanged();
    return;
  }
  const std::u16string whole = text->Text();
  const std::size_t length = whole.size();
  const std::size_t first = std::min(span->start, length);
  const std::size_t last = std::min(first + span->length, length);
  if (first == last) return;
  const std::size_t from = OnCharacterBoundary(whole, first, false);
  const std::size_t to = OnCharacterBoundary(whole, last, true);

  const FontProps& base = cell.Book().StyleSheet().FontOf(cell.StyleIndex());
  std::vector<TextRun>& runs = text->runs;
  SplitAt(runs, from);
  SplitAt(runs, to);
  std::size_t start = 0;
  for (TextRun& run : runs) {
    const std::size_t end = start + run.text.size();
    // A run that takes a change states the whole font, so every reader sees
    // the same one whatever it assumes for unset properties.
    if (start >= from && end <= to && end > start) {
      run.font = Changed(RunFont(run, base), change);
    }
    start = end;
  }
  MergeEqualNeighbours(runs);
  cell.StoreString(*text);
  cell.NoteFormatChanged();
}

}  // namespace sheet
