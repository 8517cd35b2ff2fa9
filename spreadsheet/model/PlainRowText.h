// A row of a sheet's text read as it stands, without making its DOM: most
// rows of a large sheet are a start tag and cells that a compact cell holds
// (see CompactCell.h), and parsing them into elements only to read them
// back cost the most of opening such a sheet.  The reader takes only rows
// written in the few forms every writer uses, in which the text says
// exactly what the parser would make of it; for anything else it answers
// nothing, and the row is parsed as before.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CompactCell.h"

namespace sheet {

struct PlainAttribute {
  std::string_view name;
  std::string_view value;  // as the parser gives it: the text holds no reference or line end
};

// A cell found in the text; its text as it stands, references not yet
// replaced.
struct PlainCell {
  std::string_view reference;
  CompactCellTexts texts;
  bool textHasReferences = false;
};

// The row, its cells in the order of the text.  Kept from row to row, so
// that reading a sheet allocates nothing per row.
struct PlainRow {
  std::vector<PlainAttribute> attributes;
  std::vector<PlainCell> cells;
  std::vector<PlainAttribute> cellAttributes;  // of the cell being read
  std::size_t end = 0;  // just past the row's end tag
};

// Reads the row whose start tag begins at `at` into `row`: an element named
// "row" without a prefix, holding nothing but cells "c" (r first, then s
// and t in either order) of no content, a <v> or an <is><t> of text.
// False, with `row` in no useful state, for a row in any other form.
bool ReadPlainRow(std::string_view text, std::size_t at, PlainRow& row);

// The cell's text with the five predefined references replaced, as the
// parser does; nothing when it holds another reference, which the parser
// would read otherwise.
std::optional<std::string_view> PlainText(const PlainCell& cell, std::string& scratch);

}  // namespace sheet
