#include "PlainRowText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sheet {

namespace {

// Each byte's classes, looked up in the loops over every byte of a sheet.
enum ByteClass : std::uint8_t {
  kSpaceByte = 1,
  kNameStartByte = 2,
  kNameByte = 4,
  kValueChangingByte = 8,  // a reference or what the parser turns into a space
  kTextEndingByte = 16,     // the next tag, or what the parser changes in text
};

constexpr std::array<std::uint8_t, 256> ByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int ch = 0; ch < 0x20; ++ch) classes[static_cast<std::size_t>(ch)] |= kValueChangingByte;
  for (const char ch : {' ', '\t', '\n', '\r'}) classes[static_cast<unsigned char>(ch)] |= kSpaceByte;
  for (int ch = 'a'; ch <= 'z'; ++ch) classes[static_cast<std::size_t>(ch)] |= kNameStartByte | kNameByte;
  for (int ch = 'A'; ch <= 'Z'; ++ch) classes[static_cast<std::size_t>(ch)] |= kNameStartByte | kNameByte;
  for (const char ch : {'_', ':'}) classes[static_cast<unsigned char>(ch)] |= kNameStartByte | kNameByte;
  for (const char ch : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '.'}) {
    classes[static_cast<unsigned char>(ch)] |= kNameByte;
  }
  for (const char ch : {'&', '<'}) classes[static_cast<unsigned char>(ch)] |= kValueChangingByte;
  // A line end the parser normalises, a null it stops at, a reference.
  for (const char ch : {'<', '&', '\r', '\0'}) classes[static_cast<unsigned char>(ch)] |= kTextEndingByte;
  return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = ByteClasses();

bool HasClass(char ch, ByteClass byteClass) { return (kClasses[static_cast<unsigned char>(ch)] & byteClass) != 0; }

// The text at a place, read forward.  Every method either takes what it
// names and moves past it, or moves nowhere.
class TextCursor {
 public:
  TextCursor(std::string_view text, std::size_t at) : text_(text), at_(at) {}

  std::size_t At() const { return at_; }

  // Compared byte by byte: the literals are a few bytes long, shorter
  // than a call of memcmp takes.
  bool Take(std::string_view literal) {
    if (!Ahead(literal)) return false;
    at_ += literal.size();
    return true;
  }

  // A tag's name followed by what may follow a name: taking "<c" must not
  // take "<col".
  bool TakeName(std::string_view literal) {
    const std::size_t after = at_ + literal.size();
    if (!Ahead(literal) || after == text_.size() || HasClass(text_[after], kNameByte)) return false;
    at_ = after;
    return true;
  }

  bool SkipSpace() {
    const std::size_t from = at_;
    while (at_ < text_.size() && HasClass(text_[at_], kSpaceByte)) ++at_;
    return at_ != from;
  }

  // name="value" or name='value', after the space that must precede it.
  std::optional<PlainAttribute> Attribute() {
    std::size_t end = at_;
    if (end == text_.size() || !HasClass(text_[end], kNameStartByte)) return std::nullopt;
    while (end < text_.size() && HasClass(text_[end], kNameByte)) ++end;
    if (end + 1 >= text_.size() || text_[end] != '=') return std::nullopt;
    const char quote = text_[end + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::size_t valueAt = end + 2;
    std::size_t close = valueAt;
    while (close < text_.size() && text_[close] != quote) {
      if (HasClass(text_[close], kValueChangingByte)) return std::nullopt;
      ++close;
    }
    if (close == text_.size()) return std::nullopt;
    PlainAttribute attribute{text_.substr(at_, end - at_), text_.substr(valueAt, close - valueAt)};
    at_ = close + 1;
    return attribute;
  }

  // Character data up to the next tag; nothing when it holds what the
  // parser would change besides the predefined references (a line end it
  // normalises, a null it stops at).
  std::optional<std::string_view> Text(bool& hasReferences) {
    std::size_t end = at_;
    hasReferences = false;
    for (;; ++end) {
      while (end < text_.size() && !HasClass(text_[end], kTextEndingByte)) ++end;
      if (end == text_.size() || text_[end] == '\r' || text_[end] == '\0') return std::nullopt;
      if (text_[end] == '<') break;
      hasReferences = true;
    }
    const std::string_view text = text_.substr(at_, end - at_);
    at_ = end;
    return text;
  }

 private:
  bool Ahead(std::string_view literal) const {
    if (text_.size() - at_ < literal.size()) return false;
    for (std::size_t i = 0; i < literal.size(); ++i) {
      if (text_[at_ + i] != literal[i]) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_;
};

// The attributes of a start tag and its end: ">" (true in `open`) or "/>".
bool ReadStartTag(TextCursor& cursor, std::vector<PlainAttribute>& attributes, bool& open) {
  attributes.clear();
  for (;;) {
    const bool spaced = cursor.SkipSpace();
    if (cursor.Take(">")) {
      open = true;
      return true;
    }
    if (cursor.Take("/>")) {
      open = false;
      return true;
    }
    if (!spaced) return false;
    const std::optional<PlainAttribute> attribute = cursor.Attribute();
    if (!attribute) return false;
    attributes.push_back(*attribute);
  }
}

// r first, then at most one s and one t: the shape CompactCellOf holds.
bool ReadCellAttributes(const std::vector<PlainAttribute>& attributes, PlainCell& cell) {
  if (attributes.empty() || attributes.front().name != "r") return false;
  cell.reference = attributes.front().value;
  CompactCellTexts& texts = cell.texts;
  texts = CompactCellTexts{};
  for (std::size_t i = 1; i < attributes.size(); ++i) {
    const PlainAttribute& attribute = attributes[i];
    std::optional<std::string_view>& slot = attribute.name == "s" ? texts.style : texts.type;
    if ((attribute.name != "s" && attribute.name != "t") || slot) return false;
    if (attribute.name == "s") texts.styleAfterType = texts.type.has_value();
    slot = attribute.value;
  }
  return true;
}

// Character data, then the end tag.
bool ReadTextUntil(TextCursor& cursor, std::string_view endTag, PlainCell& cell) {
  const std::optional<std::string_view> text = cursor.Text(cell.textHasReferences);
  if (!text || !cursor.Take(endTag)) return false;
  cell.texts.text = *text;
  return true;
}

// <t>, <t/> or the same with xml:space="preserve", and what it holds.
bool ReadInlineText(TextCursor& cursor, std::vector<PlainAttribute>& attributes, PlainCell& cell) {
  bool open = false;
  if (!cursor.TakeName("<t") || !ReadStartTag(cursor, attributes, open)) return false;
  if (!attributes.empty()) {
    if (attributes.size() != 1 || attributes.front().name != "xml:space" || attributes.front().value != "preserve") {
      return false;
    }
  }
  cell.texts.form = attributes.empty() ? CompactCell::Form::Inline : CompactCell::Form::InlinePreserved;
  if (open && !ReadTextUntil(cursor, "</t>", cell)) return false;
  return cursor.Take("</is>");
}

// What follows a cell's start tag that ended in ">", to its end tag.
bool ReadCellContent(TextCursor& cursor, std::vector<PlainAttribute>& attributes, PlainCell& cell) {
  if (cursor.Take("</c>")) return true;
  if (cursor.Take("<v/>")) {
    cell.texts.form = CompactCell::Form::Value;
  } else if (cursor.Take("<v>")) {
    cell.texts.form = CompactCell::Form::Value;
    if (!ReadTextUntil(cursor, "</v>", cell)) return false;
  } else if (!cursor.Take("<is>") || !ReadInlineText(cursor, attributes, cell)) {
    return false;
  }
  return cursor.Take("</c>");
}

bool ReadCell(TextCursor& cursor, std::vector<PlainAttribute>& attributes, PlainCell& cell) {
  bool open = false;
  if (!cursor.TakeName("<c") || !ReadStartTag(cursor, attributes, open) || !ReadCellAttributes(attributes, cell)) {
    return false;
  }
  cell.textHasReferences = false;
  return !open || ReadCellContent(cursor, attributes, cell);
}

constexpr std::array<std::pair<std::string_view, char>, 5> kPredefined = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

}  // namespace

bool ReadPlainRow(std::string_view text, std::size_t at, PlainRow& row) {
  TextCursor cursor(text, at);
  bool open = false;
  if (!cursor.TakeName("<row") || !ReadStartTag(cursor, row.attributes, open)) return false;
  row.cells.clear();
  if (open) {
    while (!cursor.Take("</row>")) {
      if (!ReadCell(cursor, row.cellAttributes, row.cells.emplace_back())) return false;
    }
  }
  row.end = cursor.At();
  return true;
}

std::optional<std::string_view> PlainText(const PlainCell& cell, std::string& scratch) {
  if (!cell.textHasReferences) return cell.texts.text;
  scratch.clear();
  std::string_view rest = cell.texts.text;
  for (std::size_t amp = rest.find('&'); amp != std::string_view::npos; amp = rest.find('&')) {
    scratch.append(rest.substr(0, amp));
    rest.remove_prefix(amp);
    const auto known = std::find_if(kPredefined.begin(), kPredefined.end(),
                                    [&](const auto& reference) { return rest.starts_with(reference.first); });
    if (known == kPredefined.end()) return std::nullopt;
    scratch += known->second;
    rest.remove_prefix(known->first.size());
  }
  scratch.append(rest);
  return std::string_view(scratch);
}

}  // namespace sheet
