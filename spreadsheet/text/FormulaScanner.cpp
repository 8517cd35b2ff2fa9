#include "FormulaScanner.h"

namespace sheet {

namespace {

bool IsAsciiLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

bool IsNameStart(char16_t ch) {
  return IsAsciiLetter(ch) || ch == u'_' || ch == u'\\' || ch >= 0x80;
}

class Scanner {
 public:
  Scanner(std::u16string_view formula, const ReferenceRewriter& rewrite)
      : text_(formula), rewrite_(rewrite) {}

  std::u16string Run() {
    out_.push_back(text_[pos_++]);  // the "="
    while (pos_ < text_.size()) Step();
    return std::move(out_);
  }

 private:
  void Step() {
    const char16_t ch = text_[pos_];
    if (ch == u'"') {
      CopyQuoted(u'"');
    } else if (ch == u'\'') {
      CopyQuoted(u'\'');  // a sheet name; the reference after its "!" follows
    } else if (ch == u'[') {
      CopyBracketed();
    } else if (ch == u'#') {
      CopyErrorValue();
    } else if (ch == u'$' || IsNameStart(ch) || IsAsciiDigit(ch)) {
      if (!TryReference()) CopyWord();
    } else {
      out_.push_back(ch);
      ++pos_;
    }
  }

  bool TryReference() {
    std::size_t pos = pos_;
    std::optional<std::u16string> replacement = rewrite_(text_, pos);
    if (!replacement) return false;
    out_ += *replacement;
    pos_ = pos;
    return true;
  }

  // A quote inside is written twice.
  void CopyQuoted(char16_t quote) {
    const std::size_t start = pos_++;
    while (pos_ < text_.size()) {
      if (text_[pos_] != quote) {
        ++pos_;
      } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
        pos_ += 2;
      } else {
        ++pos_;
        break;
      }
    }
    out_.append(text_.substr(start, pos_ - start));
  }

  void CopyBracketed() {
    const std::size_t start = pos_;
    SkipBracketed();
    out_.append(text_.substr(start, pos_ - start));
  }

  void SkipBracketed() {
    int depth = 0;
    do {
      if (text_[pos_] == u'[') ++depth;
      if (text_[pos_] == u']') --depth;
      ++pos_;
    } while (pos_ < text_.size() && depth > 0);
  }

  // #REF!, #DIV/0!, #N/A, #NAME? ...
  void CopyErrorValue() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() &&
           (IsAsciiLetter(text_[pos_]) || IsAsciiDigit(text_[pos_]) || text_[pos_] == u'/' ||
            text_[pos_] == u'_')) {
      ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == u'!' || text_[pos_] == u'?')) ++pos_;
    out_.append(text_.substr(start, pos_ - start));
  }

  // A name, a function or a number, whole, so that no reference is found
  // inside it ("LOG10", "1E5"), together with the bracketed parts that
  // belong to it ("Table1[Col]", and "R[9999999]C", which is no reference).
  void CopyWord() {
    if (IsAsciiDigit(text_[pos_])) {
      CopyNumber();
      return;
    }
    const std::size_t start = pos_++;
    for (;;) {
      while (pos_ < text_.size() && (IsNameChar(text_[pos_]) || text_[pos_] == u'$')) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != u'[') break;
      SkipBracketed();
    }
    out_.append(text_.substr(start, pos_ - start));
  }

  void CopyNumber() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (IsAsciiDigit(text_[pos_]) || text_[pos_] == u'.')) ++pos_;
    if (pos_ + 1 < text_.size() && (text_[pos_] == u'E' || text_[pos_] == u'e')) {
      std::size_t exponent = pos_ + 1;
      if (text_[exponent] == u'+' || text_[exponent] == u'-') ++exponent;
      if (exponent < text_.size() && IsAsciiDigit(text_[exponent])) {
        pos_ = exponent;
        while (pos_ < text_.size() && IsAsciiDigit(text_[pos_])) ++pos_;
      }
    }
    out_.append(text_.substr(start, pos_ - start));
  }

  std::u16string_view text_;
  const ReferenceRewriter& rewrite_;
  std::size_t pos_ = 0;
  std::u16string out_;
};

}  // namespace

bool IsNameChar(char16_t ch) {
  return IsNameStart(ch) || IsAsciiDigit(ch) || ch == u'.' || ch == u'?';
}

std::u16string RewriteFormula(std::u16string_view formula, const ReferenceRewriter& rewrite) {
  if (formula.empty() || formula.front() != u'=') return std::u16string(formula);
  return Scanner(formula, rewrite).Run();
}

}  // namespace sheet
