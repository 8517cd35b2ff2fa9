// A cell's text held open while the fonts of some of its characters change:
// the text once, and its runs by the place where each begins, each naming
// one of the text's distinct fonts.  A change over some characters costs
// the runs it touches, never a copy of the text or of a font per run, so
// that formatting every match of a long cell stays linear in the matches
// (Workbook keeps one such text open; see CellFont).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FontProps.h"
#include "RichText.h"

namespace sheet {

class EditableRuns {
 public:
  // The runs of a text that is not empty, without empty runs and with
  // equal neighbours merged, as every change leaves them.
  explicit EditableRuns(const RichString& text);

  const std::u16string& Text() const { return text_; }

  // The runs that lie between `from` and `to` (a part of the text, not
  // empty) take the font `change` makes of theirs (a function from an
  // optional FontProps to one), which must depend on nothing but that font,
  // `cellFont` and `properties`: each font's result is remembered for the
  // next calls.  The runs are split exactly there, and equal neighbours
  // merged again.
  template <typename Change>
  void Apply(std::size_t from, std::size_t to, const FontProps& cellFont, const FontProps& properties,
             const Change& change);

  // Visits the font of every run that [from, to) touches.
  template <typename Visit>
  void ForEachRunOver(std::size_t from, std::size_t to, const Visit& visit) const;

  RichString ToRichString() const;

 private:
  using Font = std::optional<FontProps>;  // none: the cell's font
  using FontId = std::uint32_t;
  using Runs = std::map<std::size_t, FontId>;  // by where a run begins
  struct FontHash {
    std::size_t operator()(const Font& font) const;
  };
  // A font that a change made of another.
  struct KnownChange {
    FontId from;
    FontProps cellFont;
    FontProps properties;
    FontId to;
  };
  static constexpr std::size_t kKnownChanges = 16;

  const KnownChange* FindKnownChange(FontId from, const FontProps& cellFont, const FontProps& properties) const;
  void RememberChange(KnownChange change);

  FontId IdOf(const Font& font);
  // Makes `at` the beginning of a run.
  void SplitAt(std::size_t at);
  // Merges equal neighbours from `first` up to the run that begins at `last`.
  void MergeEqualNeighbours(Runs::iterator first, std::size_t last);

  std::u16string text_;
  Runs runs_;
  std::vector<Font> fonts_;
  std::unordered_map<Font, FontId, FontHash> fontIds_;
  std::vector<KnownChange> knownChanges_;
  std::size_t nextKnownChange_ = 0;
};

template <typename Change>
void EditableRuns::Apply(std::size_t from, std::size_t to, const FontProps& cellFont, const FontProps& properties,
                         const Change& change) {
  SplitAt(from);
  SplitAt(to);
  const Runs::iterator first = runs_.find(from);
  for (Runs::iterator run = first; run != runs_.end() && run->first < to; ++run) {
    if (const KnownChange* known = FindKnownChange(run->second, cellFont, properties)) {
      run->second = known->to;
      continue;
    }
    const FontId changed = IdOf(change(fonts_[run->second]));
    RememberChange(KnownChange{run->second, cellFont, properties, changed});
    run->second = changed;
  }
  MergeEqualNeighbours(first == runs_.begin() ? first : std::prev(first), to);
}

template <typename Visit>
void EditableRuns::ForEachRunOver(std::size_t from, std::size_t to, const Visit& visit) const {
  Runs::const_iterator run = runs_.upper_bound(from);
  if (run != runs_.begin()) --run;
  for (; run != runs_.end() && run->first < to; ++run) {
    const Runs::const_iterator next = std::next(run);
    const std::size_t end = next == runs_.end() ? text_.size() : next->first;
    if (end > from) visit(fonts_[run->second]);
  }
}

}  // namespace sheet
