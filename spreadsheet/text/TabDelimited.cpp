#include "TabDelimited.h"

namespace sheet {

namespace {

bool IsLineBreak(char16_t ch) { return ch == u'\r' || ch == u'\n'; }

class Reader {
 public:
  explicit Reader(std::u16string_view text) : text_(text) {}

  std::vector<TextRow> Rows() {
    std::vector<TextRow> rows;
    while (at_ < text_.size()) rows.push_back(Row());
    return rows;
  }

 private:
  TextRow Row() {
    TextRow row;
    for (;;) {
      row.push_back(Field());
      if (at_ >= text_.size()) break;
      const char16_t separator = text_[at_++];
      if (separator == u'\t') continue;
      if (separator == u'\r' && at_ < text_.size() && text_[at_] == u'\n') ++at_;
      break;
    }
    return row;
  }

  std::u16string Field() {
    std::u16string field;
    if (at_ < text_.size() && text_[at_] == u'"') {
      ++at_;
      while (at_ < text_.size()) {
        const char16_t ch = text_[at_++];
        if (ch != u'"') {
          field.push_back(ch);
        } else if (at_ < text_.size() && text_[at_] == u'"') {
          field.push_back(u'"');
          ++at_;
        } else {
          break;
        }
      }
    }
    while (at_ < text_.size() && text_[at_] != u'\t' && !IsLineBreak(text_[at_])) field.push_back(text_[at_++]);
    return field;
  }

  std::u16string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<TextRow> SplitTabDelimited(std::u16string_view text) { return Reader(text).Rows(); }

}  // namespace sheet
