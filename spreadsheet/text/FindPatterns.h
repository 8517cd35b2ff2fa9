// The compiled patterns of the texts an application instance was asked to
// find, kept by text and case rule.  A table's run asks every workbook for
// the same texts one after another, and each workbook's sheets and the
// engine's check of a row reach the search through Cells objects of their
// own: kept here, each text is read once for the run instead of once for
// every object and workbook that searches for it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "WildcardPattern.h"

namespace sheet {

struct CompiledFind {
  CompiledFind(std::u16string_view text, bool caseRule);

  std::u16string what;
  bool matchCase;
  WildcardPattern pattern;
  std::vector<std::u16string> upperRuns;  // pattern.UpperLiteralRuns()
};

class FindPatterns {
 public:
  // The budget of find text (in UTF-16 units, with a fixed share for each
  // pattern) held at once; past it the patterns held are dropped, so a
  // table larger than the budget costs each text a read per workbook again,
  // as it would with no patterns kept, and memory stays bounded.
  explicit FindPatterns(std::size_t budget = kDefaultBudget);

  // The same object for the same text and case rule while it is held; the
  // caller may keep it beyond a later drop.
  std::shared_ptr<const CompiledFind> For(std::u16string_view what, bool matchCase);

  static constexpr std::size_t kDefaultBudget = std::size_t{1} << 20;
  static constexpr std::size_t kShareOfEach = 32;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
  };
  using Held = std::unordered_map<std::u16string, std::shared_ptr<const CompiledFind>, TextHash, std::equal_to<>>;

  std::size_t budget_;
  std::size_t used_ = 0;
  std::array<Held, 2> byCaseRule_;  // [matchCase]
};

}  // namespace sheet
