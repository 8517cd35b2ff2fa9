// Tab-delimited text as a spreadsheet reads it: a row a line (CR LF, LF or
// CR), fields split at tabs.  A field that begins with a double quote is
// quoted: it runs to the next lone quote, holds tabs and line breaks, and a
// doubled quote in it stands for one; what follows its closing quote up to
// the next tab belongs to the field.  A quote elsewhere is a character.
// The last line break of the text ends the last row, it starts no new one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sheet {

using TextRow = std::vector<std::u16string>;

std::vector<TextRow> SplitTabDelimited(std::u16string_view text);

}  // namespace sheet
