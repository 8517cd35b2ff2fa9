/*
 * Holds a rich string as one text plus an ordered map from each run's start offset to a font id.
 * Each distinct font is stored once in fonts_, and fontIds_ finds it again through a keyed hash
 * over all of its properties. Edits split runs at offsets, assign fonts and merge equal neighbours
 * again; ToRichString then cuts the text back into runs. A small ring of recent font changes lets
 * a repeated change be found again without recomputing it.
 */
#include "EditableRuns.h"

#include <bit>

#include "KeyedTextHash.h"

namespace sheet {

namespace {

// Every property of a font in a row of units, for the keyed hash.
class FontKey {
 public:
  // Each Add first pushes a '1' or '0' for presence, so an absent property never gives the same
  // units as a present one.
  void Add(const std::optional<std::u16string>& text) {
    if (Present(text.has_value())) Add(std::u16string_view(*text));
  }
  void Add(const std::optional<std::string>& text) {
    if (Present(text.has_value())) Add(std::string_view(*text));
  }
  template <typename Number>
  void Add(const std::optional<Number>& number) {
    // Integers and enums come here; a double takes the non-template overload below, which hashes
    // its bit pattern.
    if (Present(number.has_value())) Bits(static_cast<std::uint64_t>(*number));
  }
  void Add(const std::optional<double>& number) {
    if (Present(number.has_value())) Bits(std::bit_cast<std::uint64_t>(*number));
  }
  void Add(const std::optional<ColorSpec>& color) {
    if (!Present(color.has_value())) return;
    Bits(static_cast<std::uint64_t>(color->kind));
    Bits(color->value);
    Bits(std::bit_cast<std::uint64_t>(color->tint));
  }
  const std::u16string& Units() const { return units_; }

 private:
  bool Present(bool present) {
    units_.push_back(present ? u'1' : u'0');
    return present;
  }
  template <typename Text>
  void Add(Text text) {
    // The length prefix keeps adjacent texts apart: "ab" then "c" differs from "a" then "bc".
    Bits(text.size());
    for (const auto unit : text) units_.push_back(static_cast<char16_t>(unit));
  }
  void Bits(std::uint64_t bits) {
    // Four 16-bit units, low bits first.
    for (int shift = 0; shift < 64; shift += 16) units_.push_back(static_cast<char16_t>(bits >> shift));
  }

  std::u16string units_;
};

}  // namespace

// A file can bring a text of thousands of runs, each with another font;
// the key keeps it from choosing fonts that fall into one bucket.
std::size_t EditableRuns::FontHash::operator()(const Font& font) const {
  // A null font hashes to 0.
  if (!font) return 0;
  FontKey key;
  key.Add(font->name);
  key.Add(font->charset);
  key.Add(font->family);
  for (const std::optional<bool>* flag : {&font->bold, &font->italic, &font->strike, &font->outline,
                                          &font->shadow, &font->condense, &font->extend}) {
    key.Add(*flag);
  }
  key.Add(font->color);
  key.Add(font->size);
  key.Add(font->underline);
  key.Add(font->vertAlign);
  key.Add(font->scheme);
  return static_cast<std::size_t>(KeyedTextHash(key.Units()));
}

EditableRuns::EditableRuns(const RichString& text) {
  for (const TextRun& run : text.runs) {
    // Empty runs are skipped, so they never create a boundary.
    if (run.text.empty()) continue;
    const FontId id = IdOf(run.font);
    // An entry is added only where the font changes. Runs "ab" (F), "cd" (F) and "e" (G) give the
    // text "abcde" with entries {0: F, 4: G}.
    if (runs_.empty() || std::prev(runs_.end())->second != id) runs_.emplace_hint(runs_.end(), text_.size(), id);
    text_ += run.text;
  }
}

EditableRuns::FontId EditableRuns::IdOf(const Font& font) {
  // A known font returns its existing id. A new font gets the next id, equal to its position in
  // fonts_, so ids index fonts_ directly.
  const auto [known, added] = fontIds_.try_emplace(font, static_cast<FontId>(fonts_.size()));
  if (added) fonts_.push_back(font);
  return known->second;
}

const EditableRuns::KnownChange* EditableRuns::FindKnownChange(FontId from, const FontProps& cellFont,
                                                               const FontProps& properties) const {
  for (const KnownChange& known : knownChanges_) {
    // A linear search over the few remembered changes; all three keys must match.
    if (known.from == from && known.properties == properties && known.cellFont == cellFont) return &known;
  }
  return nullptr;
}

// The last few are enough: the replace step sets the same few properties
// over every match of a cell.
void EditableRuns::RememberChange(KnownChange change) {
  // The list fills up to kKnownChanges and then overwrites in rotation; nextKnownChange_ always
  // points at the oldest entry.
  if (knownChanges_.size() < kKnownChanges) {
    knownChanges_.push_back(std::move(change));
  } else {
    knownChanges_[nextKnownChange_] = std::move(change);
    nextKnownChange_ = (nextKnownChange_ + 1) % kKnownChanges;
  }
}

void EditableRuns::SplitAt(std::size_t at) {
  // Offset 0 and offsets at or past the end are already boundaries, or lie outside the text.
  if (at == 0 || at >= text_.size()) return;
  // The run holding `at` is the entry with the greatest start not above it.
  Runs::iterator run = std::prev(runs_.upper_bound(at));
  if (run->first == at) return;
  // The new entry copies the run's font, so the text's formatting is unchanged until a font is
  // assigned.
  runs_.emplace_hint(std::next(run), at, run->second);
}

void EditableRuns::MergeEqualNeighbours(Runs::iterator first, std::size_t last) {
  // Erasing `next` keeps `run` in place, so a chain of equal fonts collapses into one entry; the
  // loop stops at the first run starting after `last`.
  for (Runs::iterator run = first; run != runs_.end();) {
    const Runs::iterator next = std::next(run);
    if (next == runs_.end() || next->first > last) return;
    if (next->second == run->second) {
      runs_.erase(next);
    } else {
      run = next;
    }
  }
}

RichString EditableRuns::ToRichString() const {
  RichString text;
  text.runs.reserve(runs_.size());
  for (Runs::const_iterator run = runs_.begin(); run != runs_.end(); ++run) {
    const Runs::const_iterator next = std::next(run);
    // A run ends where the next one starts, and the last run ends at the end of the text.
    const std::size_t end = next == runs_.end() ? text_.size() : next->first;
    text.runs.push_back(TextRun{text_.substr(run->first, end - run->first), fonts_[run->second]});
  }
  return text;
}

}  // namespace sheet
