/*
 * Splits tab-delimited text into fields. Next hands out one field per call and keeps the position,
 * row, column and whether a row is open between calls, while ReadField reads a field's text,
 * quoted or not. SplitTabDelimited gathers these fields into rows.
 */
#include "TabDelimited.h"

namespace sheet {

namespace {

bool IsLineBreak(char16_t ch) { return ch == u'\r' || ch == u'\n'; }

}  // namespace

bool TabDelimitedReader::Next(TabField& field) {
  // A row opens only while text remains, so a final line break never starts an empty row.
  if (!inRow_) {
    if (at_ >= text_.size()) return false;
    inRow_ = true;
    ++row_;
    column_ = 0;
  }
  field.row = row_;
  field.column = ++column_;
  field.text.clear();
  ReadField(field.text);
  // A tab leads to another field of the row, also at the text's end; a line
  // break or the end closes the row.
  if (at_ >= text_.size()) {
    inRow_ = false;
  } else {
    const char16_t separator = text_[at_++];
    if (separator != u'\t') {
      // CR LF counts as a single break.
      if (separator == u'\r' && at_ < text_.size() && text_[at_] == u'\n') ++at_;
      inRow_ = false;
    }
  }
  return true;
}

void TabDelimitedReader::ReadField(std::u16string& field) {
  // After the closing quote, the unquoted loop below adds the rest of the field.
  if (at_ < text_.size() && text_[at_] == u'"') {
    ++at_;
    while (at_ < text_.size()) {
      const char16_t ch = text_[at_++];
      if (ch != u'"') {
        Append(field, ch);
      } else if (at_ < text_.size() && text_[at_] == u'"') {
        Append(field, u'"');
        ++at_;
      } else {
        break;
      }
    }
  }
  while (at_ < text_.size() && text_[at_] != u'\t' && !IsLineBreak(text_[at_])) Append(field, text_[at_++]);
}

std::vector<TextRow> SplitTabDelimited(std::u16string_view text) {
  std::vector<TextRow> rows;
  TabDelimitedReader reader(text);
  TabField field;
  while (reader.Next(field)) {
    // Every row's first field has column 1, so rows.back() always exists.
    if (field.column == 1) rows.emplace_back();
    rows.back().push_back(std::move(field.text));
  }
  return rows;
}

}  // namespace sheet
