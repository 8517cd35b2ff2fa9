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
#include <optional>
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
  // The place in inOrder_ of the last pattern given or of the one after
  // it, when it is the one asked for.
  std::optional<std::size_t> NearTheLast(std::u16string_view what, bool matchCase) const;
  void Drop();

  // By text, the place in inOrder_ (whose patterns hold the texts viewed).
  using Held = std::unordered_map<std::u16string_view, std::size_t>;

  std::size_t budget_;
  std::size_t used_ = 0;
  std::array<Held, 2> byCaseRule_;  // [matchCase]
  // The patterns held, in the order they were first asked for.  A run asks
  // every workbook for its table's texts in the table's order, each text
  // once or twice in a row, so the pattern asked for is most often the one
  // last given or the one after it, found here at no cost; the map's nodes
  // lie scattered in memory, and looking one up misses the cache more than
  // once in a table of thousands.
  std::vector<std::shared_ptr<const CompiledFind>> inOrder_;
  std::size_t last_ = 0;
};

}  // namespace sheet
