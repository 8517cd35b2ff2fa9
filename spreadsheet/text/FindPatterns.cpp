#include "FindPatterns.h"

namespace sheet {

CompiledFind::CompiledFind(std::u16string_view text, bool caseRule)
    : what(text), matchCase(caseRule), pattern(text, caseRule), upperRuns(pattern.UpperLiteralRuns()) {}

FindPatterns::FindPatterns(std::size_t budget) : budget_(budget) {}

std::shared_ptr<const CompiledFind> FindPatterns::For(std::u16string_view what, bool matchCase) {
  Held& held = byCaseRule_[matchCase ? 1 : 0];
  if (const auto found = held.find(what); found != held.end()) return found->second;
  const std::size_t cost = what.size() + kShareOfEach;
  if (used_ + cost > budget_) {
    for (Held& each : byCaseRule_) each.clear();
    used_ = 0;
  }
  auto compiled = std::make_shared<const CompiledFind>(what, matchCase);
  if (cost <= budget_) {
    held.emplace(std::u16string(what), compiled);
    used_ += cost;
  }
  return compiled;
}

}  // namespace sheet
