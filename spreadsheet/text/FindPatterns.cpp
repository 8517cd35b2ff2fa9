/*
 * Looks a request up first at the last position given and at the one after it, then in the map for
 * its case rule. Otherwise it compiles the text and keeps it, in the order first asked for, when
 * the budget allows.
 */
#include "FindPatterns.h"

namespace sheet {

CompiledFind::CompiledFind(std::u16string_view text, bool caseRule)
    : what(text), matchCase(caseRule), pattern(text, caseRule), upperRuns(pattern.UpperLiteralRuns()) {}

FindPatterns::FindPatterns(std::size_t budget) : budget_(budget) {}

std::shared_ptr<const CompiledFind> FindPatterns::For(std::u16string_view what, bool matchCase) {
  std::optional<std::size_t> held = NearTheLast(what, matchCase);
  Held& byText = byCaseRule_[matchCase ? 1 : 0];
  if (!held) {
    if (const auto found = byText.find(what); found != byText.end()) held = found->second;
  }
  if (held) {
    last_ = *held;
    return inOrder_[last_];
  }
  const std::size_t cost = what.size() + kShareOfEach;
  // Going over the budget drops everything held at once rather than evicting one pattern; the
  // callers' shared pointers keep the patterns they hold alive.
  if (used_ + cost > budget_) Drop();
  auto compiled = std::make_shared<const CompiledFind>(what, matchCase);
  // A text too large for the whole budget is compiled and returned, but never held.
  if (cost <= budget_) {
    last_ = inOrder_.size();
    inOrder_.push_back(compiled);
    byText.emplace(compiled->what, last_);
    used_ += cost;
  }
  return compiled;
}

std::optional<std::size_t> FindPatterns::NearTheLast(std::u16string_view what, bool matchCase) const {
  for (const std::size_t at : {last_, last_ + 1}) {
    if (at < inOrder_.size() && inOrder_[at]->matchCase == matchCase && inOrder_[at]->what == what) return at;
  }
  return std::nullopt;
}

void FindPatterns::Drop() {
  for (Held& byText : byCaseRule_) byText.clear();  // before the texts they view
  inOrder_.clear();
  last_ = 0;
  used_ = 0;
}

}  // namespace sheet
