// The fonts of a cell's characters, read and written the way the font
// members see them: over the whole cell, or over some of its characters
// (Characters(start, length)), where a text splits into runs.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "FontProps.h"

namespace sheet {

class Cell;
struct TextRun;

// Characters of a cell's text counted in UTF-16 units from 0; a length that
// runs past the text ends with it.
struct CharacterSpan {
  std::size_t start = 0;
  std::size_t length = 0;
};

// The font that a run of a cell's rich text shows in, over the cell's font.
FontProps RunFont(const std::optional<FontProps>& runFont, const FontProps& cellFont);

// The fonts FontsOf finds.  Most cells show in their format's font alone,
// which is then referred to, not copied: the table reader asks some
// fourteen font properties of every row.  Valid while the workbook's
// styles do not change.
class CellFonts {
 public:
  explicit CellFonts(const FontProps& cellFont) : cellFont_(&cellFont) {}
  void Add(FontProps font) { runs_.push_back(std::move(font)); }
  const FontProps* begin() const { return runs_.empty() ? cellFont_ : runs_.data(); }
  const FontProps* end() const { return begin() + size(); }
  std::size_t size() const { return runs_.empty() ? 1 : runs_.size(); }
  const FontProps& front() const { return *begin(); }

 private:
  const FontProps* cellFont_;
  std::vector<FontProps> runs_;  // none: the cell's font alone
};

// The font of every non-empty run the span covers (the whole cell when
// there is no span), each with the cell's font beneath it.  Properties that
// differ between them are what the font members answer with null for.
CellFonts FontsOf(const Cell& cell, const std::optional<CharacterSpan>& span);

// Sets the properties that `change` sets.  Over the whole cell it gives the
// cell a new format (and every run of a rich text the change too); over a
// span of a text constant it splits runs exactly at the span's ends.  A
// cell that holds no text takes the change over all of it.
void ApplyFont(Cell& cell, const std::optional<CharacterSpan>& span, const FontProps& change);

}  // namespace sheet
