/*
 * Converts spreadsheet cells between pugixml elements and sixteen-byte CompactCell records.
 * ReadCellElement visits a cell's attributes and children once, keeping the first of each name and
 * noting whether the shape can be compacted. CompactCellOf then builds the record: a shared-string
 * index goes into the cell itself, while any other text is appended to the sheet's shared `values`
 * string as an offset and a length. AppendCellElement rebuilds the element, and AppendCellText
 * writes the same markup straight into a string. The setters clear a cell's value fields before
 * storing a new value; text a cell held earlier stays in `values`.
 */
#include "CompactCell.h"

#include <array>
#include <charconv>
#include <cstring>

#include "package/XmlDocument.h"

namespace sheet {

namespace {

// Views of literals, so that each keeps its length and its terminating
// null: every cell's type is compared with them.
constexpr std::array<std::string_view, 8> kTypes = {"", "s", "n", "b", "e", "str", "inlineStr", "d"};
// These are indexes into kTypes; the static_asserts fail the build if the table is reordered.
constexpr std::uint8_t kSharedString = 1;
constexpr std::uint8_t kInlineString = 6;
static_assert(kTypes[kSharedString] == "s");
static_assert(kTypes[kInlineString] == "inlineStr");

// The search starts at 1, so an empty t value finds nothing and the cell stays an element. Type 0
// means only that there is no t attribute.
std::optional<std::uint8_t> TypeIndex(std::string_view type) {
  for (std::uint8_t i = 1; i < kTypes.size(); ++i) {
    if (type == kTypes[i]) return i;
  }
  return std::nullopt;
}

// The comparison uses the full name, so a prefixed element never matches.
bool Named(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The text of an element holding at most one run of character data.
std::optional<std::string_view> OnlyText(const pugi::xml_node& element) {
  // No child means empty text. A comment, a CDATA section, an element or a second run of text
  // gives nothing, and the cell then stays an element.
  const pugi::xml_node text = element.first_child();
  if (!text) return std::string_view{};
  if (text.type() != pugi::node_pcdata || text.next_sibling()) return std::nullopt;
  return std::string_view(text.value());
}

// The shape is known: the child, if any, is the v or the is, without
// attributes.
bool ReadContent(const CellElementParts& parts, CompactCellTexts& texts) {
  if (!parts.v && !parts.is) {
    texts.form = CompactCell::Form::Empty;
    return true;
  }
  std::optional<std::string_view> text;
  if (parts.v) {
    texts.form = CompactCell::Form::Value;
    text = OnlyText(parts.v);
  } else {
    const pugi::xml_node t = parts.is.first_child();
    // The is element must hold exactly one child, an unprefixed t.
    if (!Named(t, "t") || t.next_sibling()) return false;
    const pugi::xml_attribute space = t.first_attribute();
    // The t element may carry only one attribute, exactly xml:space="preserve".
    if (space && (std::strcmp(space.name(), "xml:space") != 0 || std::strcmp(space.value(), "preserve") != 0 ||
                  space.next_attribute())) {
      return false;
    }
    texts.form = space ? CompactCell::Form::InlinePreserved : CompactCell::Form::Inline;
    text = OnlyText(t);
  }
  if (!text) return false;
  texts.text = *text;
  return true;
}

template <typename Part>
void KeepFirst(Part& part, const Part& found) {
  if (!part) part = found;
}

// The letter of a name of one letter, else none: each name the index
// reads of a cell's attributes is such, and most names it meets.
char OnlyLetter(const char* name) { return name[0] != '\0' && name[1] == '\0' ? name[0] : '\0'; }

// A child a compact cell can stand for, by its local name: its value or
// its inline string, without a prefix or attributes.
bool CompactChild(const pugi::xml_node& child, std::string_view localName) {
  // The pointer comparison requires the local name to start at the element's own name, which is
  // how a prefixed v or is is turned away.
  return (localName == "v" || localName == "is") && localName.data() == child.name() && !child.first_attribute();
}

void AppendText(pugi::xml_node element, std::string_view text) {
  // Empty text appends no character data, so the element is written as <v/> or <t/>.
  if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

void StoreText(CompactCell& cell, std::string_view text, std::string& values) {
  // The text is appended at the end of `values`, and the cell records where it starts and how long
  // it is.
  cell.value = static_cast<std::uint32_t>(values.size());
  cell.length = static_cast<std::uint32_t>(text.size());
  values.append(text);
}

}  // namespace

const char* CompactCell::TypeName() const { return kTypes[type].data(); }

bool CompactCell::IsSharedString() const { return type == kSharedString; }

bool CompactCell::IsInlineString() const { return type == kInlineString; }

CellElementParts ReadCellElement(const pugi::xml_node& element, const NamespaceScope& scope) {
  CellElementParts parts;
  // Only a name of exactly "c" can be compact; a prefixed name fails the comparison.
  parts.compactShape = std::strcmp(element.name(), "c") == 0;
  // r comes first: s or t before it takes the shape away.
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    const char letter = OnlyLetter(a.name());
    switch (letter) {
      case 'r':
        // A second r clears the shape.
        parts.compactShape = parts.compactShape && !parts.r;
        KeepFirst(parts.r, a);
        break;
      case 's':
        // An s is accepted only after r and only once. styleAfterType turns true when the first s
        // follows a t: the order r, t, s gives true and r, s, t gives false.
        parts.compactShape = parts.compactShape && parts.r && !parts.s;
        parts.styleAfterType = parts.styleAfterType || (!parts.s && parts.t);
        KeepFirst(parts.s, a);
        break;
      case 't':
        parts.compactShape = parts.compactShape && parts.r && !parts.t;
        KeepFirst(parts.t, a);
        break;
      default:
        // Any other attribute, including every name of more than one letter, clears the shape.
        parts.compactShape = false;
    }
  }
  const pugi::xml_node first = element.first_child();
  for (pugi::xml_node child = first; child; child = child.next_sibling()) {
    const std::string_view name = scope.NameIn(child);
    // Only the first child may exist, and only as a bare v or is; even so, f, v and is are
    // recorded for the index whatever the shape.
    if (child != first || !CompactChild(child, name)) parts.compactShape = false;
    if (name == "f") KeepFirst(parts.f, child);
    else if (name == "v") KeepFirst(parts.v, child);
    else if (name == "is") KeepFirst(parts.is, child);
  }
  return parts;
}

std::optional<std::uint32_t> CanonicalNumber(std::string_view text) {
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The checks reject a parse error, an overflow, trailing characters and UINT32_MAX, which marks
  // "no style".
  if (error != std::errc() || end != text.data() + text.size() || number == CompactCell::kNoStyle) return std::nullopt;
  // "07" is rejected while "0" is accepted, so writing the number back gives exactly the same
  // text; "+5" and "-1" are already rejected by from_chars.
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  return number;
}

std::optional<CompactCell> CompactCellOf(const CellElementParts& parts, std::string& values) {
  if (!parts.compactShape || !parts.r || !parts.plainReference) return std::nullopt;
  CompactCellTexts texts;
  // These views point into the element's attribute values and are used only within this call.
  if (parts.s) texts.style = parts.s.value();
  if (parts.t) texts.type = parts.t.value();
  texts.styleAfterType = parts.styleAfterType;
  if (!ReadContent(parts, texts)) return std::nullopt;
  return CompactCellOf(texts, values);
}

std::optional<CompactCell> CompactCellOf(const CompactCellTexts& texts, std::string& values) {
  CompactCell cell;
  if (texts.style) {
    const auto number = CanonicalNumber(*texts.style);
    // A style that is not written in canonical form keeps the whole cell as an element.
    if (!number) return std::nullopt;
    cell.style = *number;
    cell.styleAfterType = texts.styleAfterType;
  }
  if (texts.type) {
    const auto type = TypeIndex(*texts.type);
    if (!type) return std::nullopt;
    cell.type = *type;
  }
  cell.form = texts.form;
  // A shared-string cell with a value needs a canonical index and no text is stored; an inline
  // form under t="s" is refused. An empty "s" cell falls through and stores an empty text.
  if (cell.type == kSharedString && cell.form != CompactCell::Form::Empty) {
    const auto index = cell.form == CompactCell::Form::Value ? CanonicalNumber(texts.text) : std::nullopt;
    if (!index) return std::nullopt;
    cell.value = *index;
  } else if (values.size() + texts.text.size() >= UINT32_MAX) {
    return std::nullopt;
  } else {
    StoreText(cell, texts.text, values);
  }
  return cell;
}

namespace {

// The value's text: the shared string's index, or the stored text.
std::string_view ValueText(const CompactCell& cell, std::string_view values, std::string& index) {
  // The index is printed into the caller's `index`, so the returned view stays valid for as long
  // as the caller keeps that string.
  if (cell.type != kSharedString) return values.substr(cell.value, cell.length);
  index = std::to_string(cell.value);
  return index;
}

}  // namespace

pugi::xml_node AppendCellElement(pugi::xml_node parent, CellPos pos, const CompactCell& cell, std::string_view values) {
  pugi::xml_node element = parent.append_child("c");
  element.append_attribute("r").set_value(CellPosText(pos).c_str());
  // Writing the style before or after t reproduces the attribute order the file had.
  const auto style = [&] {
    if (cell.style != CompactCell::kNoStyle) element.append_attribute("s").set_value(cell.style);
  };
  if (!cell.styleAfterType) style();
  if (cell.type != 0) element.append_attribute("t").set_value(cell.TypeName());
  if (cell.styleAfterType) style();
  std::string index;
  const std::string_view text = ValueText(cell, values, index);
  switch (cell.form) {
    case CompactCell::Form::Element:
    case CompactCell::Form::Empty:
      break;
    case CompactCell::Form::Value:
      AppendText(element.append_child("v"), text);
      break;
    case CompactCell::Form::Inline:
    case CompactCell::Form::InlinePreserved: {
      pugi::xml_node t = element.append_child("is").append_child("t");
      if (cell.form == CompactCell::Form::InlinePreserved) t.append_attribute("xml:space").set_value("preserve");
      AppendText(t, text);
      break;
    }
  }
  return element;
}

namespace {

// Literals of known length: every cell a save writes appends a few.
using namespace std::string_view_literals;

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\""sv;
  out += value;
  out += '"';
}

void AppendStyle(std::string& out, std::uint32_t style) {
  // Sixteen characters hold the ten digits of any 32-bit number.
  std::array<char, 16> digits{};
  AppendAttribute(out, "s", std::string_view(digits.data(), static_cast<std::size_t>(
                                                               std::to_chars(digits.data(), digits.data() + digits.size(), style).ptr - digits.data())));
}

// An element holding the text, or empty.
void AppendTextElement(std::string& out, std::string_view text, std::string_view end) {
  // Empty text closes the element at once, as in <v/>, which matches the element AppendCellElement
  // builds.
  if (text.empty()) {
    out += "/>"sv;
    return;
  }
  out += '>';
  AppendPrintedText(out, text);
  out += end;
}

}  // namespace

void AppendCellText(std::string& out, CellPos pos, const CompactCell& cell, std::string_view values) {
  out += "<c r=\""sv;
  AppendCellPosText(out, pos);
  out += '"';
  const bool styled = cell.style != CompactCell::kNoStyle;
  if (styled && !cell.styleAfterType) AppendStyle(out, cell.style);
  if (cell.type != 0) AppendAttribute(out, "t", kTypes[cell.type]);
  if (styled && cell.styleAfterType) AppendStyle(out, cell.style);
  std::string index;
  const std::string_view text = ValueText(cell, values, index);
  switch (cell.form) {
    case CompactCell::Form::Element:
    case CompactCell::Form::Empty:
      // A cell without content closes at once, for example <c r="A1" s="3"/>.
      out += "/>"sv;
      return;
    case CompactCell::Form::Value:
      out += "><v"sv;
      AppendTextElement(out, text, "</v>"sv);
      break;
    case CompactCell::Form::Inline:
    case CompactCell::Form::InlinePreserved:
      out += "><is><t"sv;
      if (cell.form == CompactCell::Form::InlinePreserved) AppendAttribute(out, "xml:space"sv, "preserve"sv);
      AppendTextElement(out, text, "</t>"sv);
      out += "</is>"sv;
      break;
  }
  out += "</c>"sv;
}

void ClearCompactValue(CompactCell& cell) {
  // The style is kept; the type, the attribute order and the value are reset.
  cell.type = 0;
  cell.styleAfterType = false;
  cell.form = CompactCell::Form::Empty;
  cell.value = 0;
  cell.length = 0;
}

void SetCompactNumber(CompactCell& cell, std::string_view text, std::string& values) {
  // The previous text stays in `values`; the new one is appended after it.
  ClearCompactValue(cell);
  cell.form = CompactCell::Form::Value;
  StoreText(cell, text, values);
}

void SetCompactSharedString(CompactCell& cell, std::size_t index) {
  ClearCompactValue(cell);
  cell.type = kSharedString;
  cell.form = CompactCell::Form::Value;
  // The index is narrowed to 32 bits to fit the record.
  cell.value = static_cast<std::uint32_t>(index);
}

std::uint32_t* CompactSharedString(CompactCell& cell) {
  // The pointer lets a caller renumber the index in place. It is null for any other cell,
  // including an empty "s" cell.
  return cell.type == kSharedString && cell.form == CompactCell::Form::Value ? &cell.value : nullptr;
}

}  // namespace sheet
