/*
 * Reads, merges and writes the properties of a font element. Three tables pair element names with
 * FontProps members by kind of value (on/off, text, integer), so reading, merging and writing each
 * handle a whole kind in one loop; name, color, size and underline are handled one by one.
 * ReadFont passes each child in scope to ReadProperty, which tries the tables in turn and then the
 * named cases, and ignores a child it does not know. WriteFont emits only the properties that are
 * set, in a fixed order, so unset stays unset through a read and a write.
 */
#include "FontProps.h"

#include <array>
#include <string_view>
#include <utility>

#include "NumberText.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"

namespace sheet {

namespace {

// The on/off properties, in the order Excel writes them.
constexpr std::array<std::pair<std::string_view, std::optional<bool> FontProps::*>, 7> kFlags = {{
    {"b", &FontProps::bold},
    {"i", &FontProps::italic},
    {"strike", &FontProps::strike},
    {"condense", &FontProps::condense},
    {"extend", &FontProps::extend},
    {"outline", &FontProps::outline},
    {"shadow", &FontProps::shadow},
}};

// Text properties: the val attribute is copied as it stands.
constexpr std::array<std::pair<std::string_view, std::optional<std::string> FontProps::*>, 2> kWords = {{
    {"vertAlign", &FontProps::vertAlign},
    {"scheme", &FontProps::scheme},
}};

// Integer properties, read with as_int, which gives 0 for a val that is absent or not a number.
constexpr std::array<std::pair<std::string_view, std::optional<int> FontProps::*>, 2> kNumbers = {{
    {"family", &FontProps::family},
    {"charset", &FontProps::charset},
}};

// Used in both directions; Single is also the fallback each way, for an unknown name when reading
// and for a value without an entry when writing.
constexpr std::array<std::pair<Underline, std::string_view>, 5> kUnderlines = {{
    {Underline::None, "none"},
    {Underline::Single, "single"},
    {Underline::Double, "double"},
    {Underline::SingleAccounting, "singleAccounting"},
    {Underline::DoubleAccounting, "doubleAccounting"},
}};

// <b/> is on; <b val="0"/> is off.
bool FlagValue(const pugi::xml_node& element) {
  // Any val other than "0" or "false" counts as on, so "1", "true" and unexpected text alike give
  // true.
  const pugi::xml_attribute val = element.attribute("val");
  if (!val) return true;
  const std::string_view text = val.value();
  return text != "0" && text != "false";
}

// <u/> is a single underline.
Underline UnderlineValue(const pugi::xml_node& element) {
  // as_string("single") stands in for a missing val, and an unknown name falls through to Single
  // as well: val="wavy" gives Single.
  const std::string_view text = element.attribute("val").as_string("single");
  for (const auto& [underline, name] : kUnderlines) {
    if (name == text) return underline;
  }
  return Underline::Single;
}

std::string_view UnderlineName(Underline underline) {
  for (const auto& [style, name] : kUnderlines) {
    if (style == underline) return name;
  }
  return "single";
}

// `read` runs only for the entry that matches, and the true result tells ReadProperty to stop
// trying further tables.
template <typename Table, typename Read>
bool ReadFromTable(FontProps& font, const Table& table, std::string_view name, Read read) {
  for (const auto& [elementName, member] : table) {
    if (elementName == name) {
      font.*member = read();
      return true;
    }
  }
  return false;
}

void ReadProperty(FontProps& font, const pugi::xml_node& child) {
  const std::string_view name = LocalName(child.name());
  const pugi::xml_attribute val = child.attribute("val");
  if (ReadFromTable(font, kFlags, name, [&] { return FlagValue(child); }) ||
      ReadFromTable(font, kWords, name, [&] { return std::string(val.value()); }) ||
      ReadFromTable(font, kNumbers, name, [&] { return val.as_int(); })) {
    return;
  }
  // Both spellings fill the same member, so one reader serves the styles' fonts and the runs'
  // properties.
  if (name == "name" || name == "rFont") {
    font.name = win::Utf8ToUtf16(val.value());
  } else if (name == "color") {
    font.color = ReadColor(child);
  } else if (name == "sz") {
    // A sz without a readable val takes the default size instead of 0.
    font.size = val.as_double(kDefaultFontSize);
  } else if (name == "u") {
    font.underline = UnderlineValue(child);
  }
}

pugi::xml_node AddValued(pugi::xml_node element, std::string_view name, const std::string& value) {
  pugi::xml_node child = AppendElement(element, name);
  child.append_attribute("val") = value.c_str();
  return child;
}

// Only a set value replaces; an unset one in `from` leaves `into` as it was, so merging never
// unsets a property.
template <typename Member>
void TakeIfSet(FontProps& into, const FontProps& from, Member member) {
  if (from.*member) into.*member = from.*member;
}

}  // namespace

// Goes through every one of FontProps' fifteen members, through the three tables and four single
// calls; a member added to FontProps needs a line here too.
FontProps FontProps::MergedWith(const FontProps& over) const {
  FontProps merged = *this;
  for (const auto& entry : kFlags) TakeIfSet(merged, over, entry.second);
  for (const auto& entry : kWords) TakeIfSet(merged, over, entry.second);
  for (const auto& entry : kNumbers) TakeIfSet(merged, over, entry.second);
  TakeIfSet(merged, over, &FontProps::name);
  TakeIfSet(merged, over, &FontProps::color);
  TakeIfSet(merged, over, &FontProps::size);
  TakeIfSet(merged, over, &FontProps::underline);
  return merged;
}

FontProps ReadFont(const pugi::xml_node& element, const NamespaceScope& scope) {
  FontProps font;
  // Children outside `scope` are skipped; an element without children gives a font with nothing
  // set.
  for (const pugi::xml_node& child : element.children()) {
    if (scope.InNamespace(child)) ReadProperty(font, child);
  }
  return font;
}

// Both elements take their properties in any order; this is Excel's.
void WriteFont(pugi::xml_node element, const FontProps& font, FontElement kind) {
  for (const auto& [name, member] : kFlags) {
    if (!(font.*member)) continue;
    pugi::xml_node child = AppendElement(element, name);
    // A true flag is written bare and a false one with val="0", which FlagValue reads back as off.
    if (!*(font.*member)) child.append_attribute("val") = "0";
  }
  if (font.underline) {
    pugi::xml_node child = AppendElement(element, "u");
    // <u/> already means Single, so val is written only for the other styles, and UnderlineValue
    // reads each back as the same style.
    if (*font.underline != Underline::Single) {
      child.append_attribute("val") = std::string(UnderlineName(*font.underline)).c_str();
    }
  }
  if (font.vertAlign) AddValued(element, "vertAlign", *font.vertAlign);
  // NumberText writes the shortest text that reads back as the same double.
  if (font.size) AddValued(element, "sz", NumberText(*font.size));
  if (font.color) WriteColor(AppendElement(element, "color"), *font.color);
  if (font.name) {
    // `kind` picks the element's name: rFont in a run, name in the styles.
    AddValued(element, kind == FontElement::Run ? "rFont" : "name", win::Utf16ToUtf8(*font.name));
  }
  for (const auto& [name, member] : kNumbers) {
    if (font.*member) AddValued(element, name, std::to_string(*(font.*member)));
  }
  if (font.scheme) AddValued(element, "scheme", *font.scheme);
}

}  // namespace sheet
