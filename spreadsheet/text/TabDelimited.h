// Tab-delimited text as a spreadsheet reads it: a row a line (CR LF, LF or
// CR), fields split at tabs.  A field that begins with a double quote is
// quoted: it runs to the next lone quote, holds tabs and line breaks, and a
// doubled quote in it stands for one; what follows its closing quote up to
// the next tab belongs to the field.  A quote elsewhere is a character.
// The last line break of the text ends the last row, it starts no new one.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

using TextRow = std::vector<std::u16string>;

// One field and its place, both counted from 1.
struct TabField {
  std::size_t row = 0;
  std::size_t column = 0;
  std::u16string text;
};

// Reads the fields one at a time, in one pass over the text, so that a
// caller can stop at the first one it cannot take without the whole text
// ever being split.  A field longer than `maxFieldLength` comes back cut
// to maxFieldLength + 1 characters, enough to tell that it is too long;
// the reading goes on correctly behind it.
class TabDelimitedReader {
 public:
  explicit TabDelimitedReader(std::u16string_view text,
                              std::size_t maxFieldLength = std::numeric_limits<std::size_t>::max() - 1)
      : text_(text), maxFieldLength_(maxFieldLength) {}

  // The next field in text order; false after the last one.
  bool Next(TabField& field);

 private:
  void ReadField(std::u16string& field);
  void Append(std::u16string& field, char16_t ch) const {
    if (field.size() <= maxFieldLength_) field.push_back(ch);
  }

  std::u16string_view text_;
  std::size_t maxFieldLength_;
  std::size_t at_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool inRow_ = false;
};

std::vector<TextRow> SplitTabDelimited(std::u16string_view text);

}  // namespace sheet
