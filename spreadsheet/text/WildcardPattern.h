// A Find pattern with Excel's wildcards (see ExcelWildcard.h), read once and
// then matched against many cell texts.  A pattern without "*" or "?" (once
// "~" escapes are read) is a plain text and is searched as one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sheet {

class WildcardPattern {
 public:
  // Case is ignored unless matchCase, by the simple one-to-one mapping.
  WildcardPattern(std::u16string_view what, bool matchCase);

  // LookAt part: the pattern matches somewhere in the text.
  bool Contains(std::u16string_view text) const;
  // LookAt whole: the pattern matches the whole text.
  bool Equals(std::u16string_view text) const;

 private:
  enum class Piece : unsigned char { AnyRun, AnyOne, Literal };
  struct Unit {
    Piece piece;
    char16_t ch = 0;  // Literal: upper-cased unless matchCase
  };
  using Units = std::vector<Unit>;

  static Units Parse(std::u16string_view what, bool matchCase, bool anywhere);
  template <typename Fold>
  bool MatchWhole(std::u16string_view text, const Units& pattern, Fold fold) const;
  template <typename Fold>
  bool ContainsLiteral(std::u16string_view text, Fold fold) const;
  template <typename Fold>
  bool EqualsLiteral(std::u16string_view text, Fold fold) const;

  bool matchCase_;
  bool literal_;
  std::u16string literalText_;  // the whole pattern when literal_, upper-cased unless matchCase
  Units whole_;
  Units anywhere_;  // between two "*"
};

}  // namespace sheet
