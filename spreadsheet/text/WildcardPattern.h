// A Find pattern with Excel's wildcards (see ExcelWildcard.h), read once and
// then matched against many cell texts.  A pattern without "*" or "?" (once
// "~" escapes are read) is a plain text and is searched as one.
#pragma once

#include <array>
#include <cstdint>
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
  // What a text must hold to match either way (see UnitSignature.h).
  std::uint64_t Signature() const { return signature_; }
  // The runs of literal units between wildcards, each unit in upper case:
  // a text that matches either way holds every run in its upper case.
  std::vector<std::u16string> UpperLiteralRuns() const;

 private:
  enum class Piece : unsigned char { AnyRun, AnyOne, Literal };
  struct Unit {
    Piece piece;
    char16_t ch = 0;  // Literal: upper-cased unless matchCase
  };
  using Units = std::vector<Unit>;

  Units Parse(std::u16string_view what, bool anywhere) const;
  void FindStartForms();
  template <typename Fold>
  bool MatchWhole(std::u16string_view text, const Units& pattern, Fold fold) const;
  template <typename Fold, typename Starts>
  bool ContainsLiteral(std::u16string_view text, Fold fold, const Starts& starts) const;
  template <typename Fold>
  bool EqualsLiteral(std::u16string_view text, Fold fold) const;

  bool matchCase_;
  const char16_t* upper_;  // the upper case of every unit
  Units whole_;
  Units anywhere_;  // between two "*"; only when the pattern has wildcards
  bool literal_ = false;
  std::u16string literalText_;  // the whole pattern when literal_, upper-cased unless matchCase
  // The units of a text where a match of the literal may begin: its first
  // unit or, without regard to case, every unit with that unit's upper case
  // (repeated to fill the array), so that the scan for them needs no case
  // mapping.  Not known when more units than that share the upper case; the
  // scan then maps each unit.
  std::array<char16_t, 4> startForms_{};
  bool startFormsKnown_ = false;
  std::uint64_t signature_ = 0;
};

}  // namespace sheet
