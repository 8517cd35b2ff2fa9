/*
 * Copies a formula from its leading "=" onwards, offering each position where a reference may
 * begin to the caller's rewriter and copying every other piece whole. Scanner keeps one read
 * position and the growing output. Step chooses by the current character between a quoted piece, a
 * bracketed part, an error value, a word or a single character, and each branch moves the position
 * forward, so Run ends. The free functions that measure pieces return the position after the
 * piece; CopyTo turns npos into the formula's end.
 */
#include "FormulaScanner.h"

#include <algorithm>

namespace sheet {

namespace {

bool IsAsciiLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

class Scanner {
 public:
  Scanner(std::u16string_view formula, const ReferenceRewriter& rewrite)
      : text_(formula), rewrite_(rewrite) {}

  std::u16string Run() {
    // Run is reached only when the text starts with "=", so this first unit is copied without
    // being read and is never offered to the rewriter.
    out_.push_back(text_[pos_++]);  // the "="
    while (pos_ < text_.size()) Step();
    return std::move(out_);
  }

 private:
  void Step() {
    const char16_t ch = text_[pos_];
    if (ch == u'"' || ch == u'\'') {
      CopyTo(QuotedEnd(text_, pos_));  // a sheet name's "!" and reference follow
    } else if (ch == u'[') {
      // A bracketed part that the rewriter declines is copied up to its matching "]", so nothing
      // inside it is offered to the rewriter on its own.
      if (!TryReference()) CopyTo(BracketedEnd(text_, pos_));
    } else if (ch == u'#') {
      CopyTo(ErrorValueEnd(text_, pos_));
    } else if (ch == u'$' || IsNameStart(ch) || IsAsciiDigit(ch)) {
      // Digits and "$" are offered as well as name starts. When the rewriter declines, the whole
      // word or number is copied, so later steps never start inside it.
      if (!TryReference()) CopyWord();
    } else {
      out_.push_back(ch);
      ++pos_;
    }
  }

  bool TryReference() {
    // The rewriter moves only a copy of the position, so a refusal leaves pos_ where it was and
    // the caller can fall back to copying.
    std::size_t pos = pos_;
    std::optional<std::u16string> replacement = rewrite_(text_, pos);
    if (!replacement) return false;
    out_ += *replacement;
    pos_ = pos;
    return true;
  }

  // Up to `end`; a piece never closed runs to the end of the formula.
  void CopyTo(std::size_t end) {
    // An unclosed piece reports npos, which becomes the formula's length here.
    end = std::min(end, text_.size());
    out_.append(text_.substr(pos_, end - pos_));
    pos_ = end;
  }

  // A name, a function or a number, whole, so that no reference is found
  // inside it ("LOG10", "1E5"), together with the bracketed parts that
  // belong to it ("Table1[Col]", and "R[9999999]C", which is no reference).
  void CopyWord() {
    if (IsAsciiDigit(text_[pos_])) {
      CopyTo(NumberEnd(text_, pos_));
      return;
    }
    std::size_t end = pos_ + 1;
    for (;;) {
      while (end < text_.size() && (IsNameChar(text_[end]) || text_[end] == u'$')) ++end;
      // Each "[" straight after the word is taken in whole, and reading resumes after it, so
      // "R[1]C[2]" stays one word.
      if (end >= text_.size() || text_[end] != u'[') break;
      end = std::min(BracketedEnd(text_, end), text_.size());
    }
    CopyTo(end);
  }

  std::u16string_view text_;
  const ReferenceRewriter& rewrite_;
  std::size_t pos_ = 0;
  std::u16string out_;
};

}  // namespace

bool IsNameStart(char16_t ch) { return IsAsciiLetter(ch) || ch == u'_' || ch == u'\\' || ch >= 0x80; }

bool IsNameChar(char16_t ch) {
  return IsNameStart(ch) || IsAsciiDigit(ch) || ch == u'.' || ch == u'?';
}

std::size_t QuotedEnd(std::u16string_view text, std::size_t pos) {
  const char16_t quote = text[pos];
  for (std::size_t at = pos + 1; at < text.size(); ++at) {
    if (text[at] != quote) continue;
    // A doubled quote stands for one quote and does not close the piece: in "a""b" the second
    // quote is skipped and the scan goes on.
    if (at + 1 < text.size() && text[at + 1] == quote) {
      ++at;
    } else {
      return at + 1;
    }
  }
  return std::u16string_view::npos;
}

std::size_t BracketedEnd(std::u16string_view text, std::size_t pos) {
  int depth = 0;
  for (std::size_t at = pos; at < text.size(); ++at) {
    const char16_t ch = text[at];
    // A "'" skips the character after it, so an escaped bracket does not change the depth.
    if (ch == u'\'') {
      ++at;
    } else if (ch == u'[') {
      ++depth;
    } else if (ch == u']' && --depth == 0) {
      return at + 1;
    }
  }
  return std::u16string_view::npos;
}

std::size_t ErrorValueEnd(std::u16string_view text, std::size_t pos) {
  std::size_t at = pos + 1;
  while (at < text.size() &&
         (IsAsciiLetter(text[at]) || IsAsciiDigit(text[at]) || text[at] == u'/' || text[at] == u'_')) {
    ++at;
  }
  // A single closing "!" or "?" belongs to the error value, as in "#DIV/0!" and "#NAME?".
  if (at < text.size() && (text[at] == u'!' || text[at] == u'?')) ++at;
  return at;
}

std::size_t NumberEnd(std::u16string_view text, std::size_t pos) {
  std::size_t at = pos;
  while (at < text.size() && (IsAsciiDigit(text[at]) || text[at] == u'.')) ++at;
  // An exponent counts only when a digit follows the "E" and its optional sign; in "1E" or "1E+"
  // the number ends before the "E".
  if (at + 1 < text.size() && (text[at] == u'E' || text[at] == u'e')) {
    std::size_t exponent = at + 1;
    if (text[exponent] == u'+' || text[exponent] == u'-') ++exponent;
    if (exponent < text.size() && IsAsciiDigit(text[exponent])) {
      at = exponent;
      while (at < text.size() && IsAsciiDigit(text[at])) ++at;
    }
  }
  return at;
}

std::u16string RewriteFormula(std::u16string_view formula, const ReferenceRewriter& rewrite) {
  // An empty text also returns here, which keeps Run from reading the first unit of an empty view.
  if (formula.empty() || formula.front() != u'=') return std::u16string(formula);
  return Scanner(formula, rewrite).Run();
}

}  // namespace sheet
