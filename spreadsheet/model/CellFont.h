// The fonts of a cell's characters, read and written the way the font
// members see them: over the whole cell, or over some of its characters
// (Characters(start, length)), where a text splits into runs.
#pragma once

#include <cstddef>
#include <optional>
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

// The font of every non-empty run the span covers (the whole cell when
// there is no span), each with the cell's font beneath it.  Properties that
// differ between them are what the font members answer with null for.
std::vector<FontProps> FontsOf(const Cell& cell, const std::optional<CharacterSpan>& span);

// Sets the properties that `change` sets.  Over the whole cell it gives the
// cell a new format (and every run of a rich text the change too); over a
// span of a text constant it splits runs exactly at the span's ends.  A
// cell that holds no text takes the change over all of it.
void ApplyFont(Cell& cell, const std::optional<CharacterSpan>& span, const FontProps& change);

}  // namespace sheet
