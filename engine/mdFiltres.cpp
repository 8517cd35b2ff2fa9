#include "mdFiltres.h"

#include <algorithm>

#include "system/TextCodec.h"

namespace {

// The characters of a UTF-8 text, each as the bytes it takes.  Bytes that
// form no character count one by one, so every text splits somewhere.
std::vector<std::string_view> SplitCharacters(std::string_view text) {
  std::vector<std::string_view> characters;
  characters.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    win::DecodeUtf8(text, pos);
    characters.push_back(text.substr(start, pos - start));
  }
  return characters;
}

bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= 0x20; }

std::string_view Trim(std::string_view part) {
  while (!part.empty() && IsBlank(part.front())) part.remove_prefix(1);
  while (!part.empty() && IsBlank(part.back())) part.remove_suffix(1);
  return part;
}

// A mask and a name split into characters, and the walk over both.
class TMaskWalk {
 public:
  TMaskWalk(std::string_view name, const TPartFilterItem& item)
      : name_(SplitCharacters(name)),
        upper_(SplitCharacters(item.UpperMask)),
        lower_(SplitCharacters(item.LowerMask)) {}

  bool Fits();

 private:
  bool IsMask(std::size_t pos, char ch) const { return upper_[pos] == std::string_view(&ch, 1); }
  bool CharacterMatches(std::size_t namePos, std::size_t maskPos) const {
    return IsMask(maskPos, '?') || name_[namePos] == upper_[maskPos] ||
           name_[namePos] == lower_[maskPos];
  }
  bool RestIsStarsAndDots(std::size_t from) const;

  enum class TTry { Fits, Fails, Retry };
  TTry TrySegment(std::size_t namePos);

  std::vector<std::string_view> name_;
  std::vector<std::string_view> upper_;
  std::vector<std::string_view> lower_;
  std::size_t attempt_ = 0;  // name position where the next attempt begins
  std::size_t segment_ = 0;  // mask position where the current segment begins
  bool starPassed_ = false;
};

bool TMaskWalk::Fits() {
  // Copies made by ParseFilterList always split alike; an item put together
  // by other means may not, and is then walked nowhere out of range.
  if (upper_.size() != lower_.size()) return false;
  for (;;) {
    while (segment_ < upper_.size() && IsMask(segment_, '*')) {
      ++segment_;
      starPassed_ = true;
    }
    if (segment_ == upper_.size()) return true;
    const std::size_t namePos = attempt_++;
    const TTry outcome = TrySegment(namePos);
    if (outcome != TTry::Retry) return outcome == TTry::Fits;
    if (attempt_ >= name_.size()) return RestIsStarsAndDots(segment_);
  }
}

TMaskWalk::TTry TMaskWalk::TrySegment(std::size_t namePos) {
  std::size_t maskPos = segment_;
  while (namePos < name_.size()) {
    if (!CharacterMatches(namePos, maskPos)) return starPassed_ ? TTry::Retry : TTry::Fails;
    ++namePos;
    ++maskPos;
    if (maskPos == upper_.size()) {
      if (namePos == name_.size()) return TTry::Fits;
      return starPassed_ ? TTry::Retry : TTry::Fails;
    }
    if (IsMask(maskPos, '*')) {
      // This part is settled here for good; the next one is looked for
      // after it.
      segment_ = maskPos;
      attempt_ = namePos;
      return TTry::Retry;
    }
  }
  return TTry::Retry;
}

bool TMaskWalk::RestIsStarsAndDots(std::size_t from) const {
  for (std::size_t pos = from; pos < upper_.size(); ++pos) {
    if (!IsMask(pos, '*') && !IsMask(pos, '.')) return false;
  }
  return true;
}

std::int32_t CountCharacters(std::string_view text) {
  return static_cast<std::int32_t>(SplitCharacters(text).size());
}

}  // namespace

void ParseFilterList(std::string_view MaskString, TPartFilterList& List) {
  std::string_view rest = MaskString;
  do {
    std::string_view part = rest;
    const std::size_t separator = rest.find(';');
    if (separator == std::string_view::npos) {
      rest = {};
    } else {
      part = rest.substr(0, separator);
      rest.remove_prefix(separator + 1);
    }
    part = Trim(part);
    if (!part.empty()) {
      List.push_back(TPartFilterItem{win::AnsiUpperCase(part), win::AnsiLowerCase(part),
                                     CountCharacters(part)});
    }
  } while (!rest.empty());
}

bool MatchFilter(std::string_view Name, const TPartFilterItem& Item) {
  return TMaskWalk(Name, Item).Fits();
}

bool MatchFilterList(std::string_view Name, const TPartFilterList& List, bool Default) {
  if (List.empty()) return Default;
  return std::any_of(List.begin(), List.end(),
                     [Name](const TPartFilterItem& item) { return MatchFilter(Name, item); });
}

void FreeFilterList(TPartFilterList& List) { List.clear(); }
