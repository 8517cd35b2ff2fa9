#include "CellFont.h"

#include <algorithm>

#include "Cell.h"
#include "EditableRuns.h"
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

}  // namespace

FontProps RunFont(const std::optional<FontProps>& runFont, const FontProps& cellFont) {
  return runFont ? RunBase(cellFont, *runFont).MergedWith(*runFont) : cellFont;
}

namespace {

// A place between the two halves of a surrogate pair moves to the pair's
// start (`outward` false) or end, so that no run holds half a character.
std::size_t OnCharacterBoundary(std::u16string_view text, std::size_t at, bool outward) {
  const bool insidePair = at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF &&
                          text[at] >= 0xDC00 && text[at] <= 0xDFFF;
  if (!insidePair) return at;
  return outward ? at + 1 : at - 1;
}

void ApplyToWholeCell(Cell& cell, const FontProps& change) {
  Styles& styles = cell.Book().StyleSheet();
  const std::size_t xf = cell.StyleIndex();
  cell.SetStyleIndex(styles.WithFont(xf, Changed(styles.FontOf(xf), change)));
  if (std::optional<RichString> text = cell.StringContent(); text && text->IsRich()) {
    for (TextRun& run : text->runs) {
      if (run.font) run.font = Changed(*run.font, change);
    }
    cell.StoreString(std::move(*text));
  }
}

}  // namespace

CellFonts FontsOf(const Cell& cell, const std::optional<CharacterSpan>& span) {
  const FontProps& base = cell.Book().StyleSheet().FontOf(cell.StyleIndex());
  CellFonts fonts(base);
  const auto take = [&](const std::optional<FontProps>& font) { fonts.Add(RunFont(font, base)); };
  if (const EditableRuns* open = cell.Book().OpenRuns(cell.Sheet(), cell.Position())) {
    const std::size_t from = span ? span->start : 0;
    open->ForEachRunOver(from, span ? from + span->length : open->Text().size(), take);
  } else if (std::optional<RichString> held; const RichString* text = cell.RichContent(held)) {
    const std::size_t from = span ? span->start : 0;
    const std::size_t to = span ? span->start + span->length : text->Text().size();
    std::size_t start = 0;
    for (const TextRun& run : text->runs) {
      const std::size_t end = start + run.text.size();
      if (end > from && start < to) take(run.font);
      start = end;
    }
  }
  return fonts;
}

// The text is opened for changes once (Workbook::OpenRunsOf) and every
// later change over its characters edits its runs in place.
void ApplyFont(Cell& cell, const std::optional<CharacterSpan>& span, const FontProps& change) {
  cell.RequireWritable();
  Workbook& workbook = cell.Book();
  EditableRuns* open = span ? workbook.OpenRuns(cell.Sheet(), cell.Position()) : nullptr;
  std::optional<RichString> text;
  if (!open && span) text = cell.StringContent();
  if (!open && !text) {
    ApplyToWholeCell(cell, change);
    cell.NoteFormatChanged();
    return;
  }
  const std::u16string stored = open ? std::u16string() : text->Text();
  const std::u16string_view whole = open ? std::u16string_view(open->Text()) : std::u16string_view(stored);
  const std::size_t length = whole.size();
  const std::size_t first = std::min(span->start, length);
  const std::size_t last = std::min(first + std::min(span->length, length - first), length);
  if (first == last) return;
  const std::size_t from = OnCharacterBoundary(whole, first, false);
  const std::size_t to = OnCharacterBoundary(whole, last, true);

  if (!open) open = &workbook.OpenRunsOf(cell.Sheet(), cell.Position(), *text);
  // A run that takes a change states the whole font, so every reader sees
  // the same one whatever it assumes for unset properties.
  const FontProps& base = workbook.StyleSheet().FontOf(cell.StyleIndex());
  open->Apply(from, to, base, change, [&](const std::optional<FontProps>& font) -> std::optional<FontProps> {
    return Changed(RunFont(font, base), change);
  });
  workbook.NoteOpenRunsChanged(cell.HasStyle());
  cell.NoteFormatChanged();
}

}  // namespace sheet
