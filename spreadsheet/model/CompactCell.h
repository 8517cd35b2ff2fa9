// A cell of a sheet held without its element: most cells of a large sheet
// are a reference, perhaps a format and a type, and one value or inline
// text, and as elements they cost some three hundred bytes each.  Such a
// cell is kept in sixteen bytes (its text, if any, among the sheet's value
// texts) and made into the very element the file had whenever an element
// is needed: to write the part, to read the cell through the element
// functions, or for good when something changes the cell beyond its value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "CellRange.h"
#include "package/NamespaceScope.h"

namespace sheet {

struct CompactCell {
  static constexpr std::uint32_t kNoStyle = UINT32_MAX;
  enum class Form : std::uint8_t {
    Element,          // held as an element, not here
    Empty,            // no children
    Value,            // <v>, of a shared string's index when the type is "s"
    Inline,           // <is><t>
    InlinePreserved,  // <is><t xml:space="preserve">
  };

  std::uint32_t value = 0;  // the shared string's index, or the text's offset among the value texts
  std::uint32_t length = 0;
  std::uint32_t style = kNoStyle;
  std::uint8_t type = 0;  // the t attribute's value among the known ones, 0 without one
  Form form = Form::Element;
  bool styleAfterType = false;  // attributes r, t, s rather than r, s, t

  bool HoldsCompactly() const { return form != Form::Element; }
  // The t attribute's value ("" without one).
  const char* TypeName() const;
  // Of type "s", and of type "inlineStr": the search and the font reads
  // ask so of nearly every cell they meet.
  bool IsSharedString() const;
  bool IsInlineString() const;
  bool HasContent() const { return form != Form::Element && form != Form::Empty; }
};

// What one read of a cell's element finds: its attributes and content
// elements by their local names, each the first of its name, and whether
// the element is shaped as a compact cell can hold it: named "c" without
// a prefix, r its first attribute (or no attribute at all, until r is
// given), at most one s and one t besides, and at most one child, a v or
// an is.  The sheet's index and the compact cell come from the same read,
// which visits every cell of a sheet.
struct CellElementParts {
  pugi::xml_attribute r, s, t;
  pugi::xml_node f, v, is;
  bool compactShape = true;
  bool styleAfterType = false;  // t came before s
  // r is in the form CellPosText writes: the reader of r, which parses it
  // for the index, says so.
  bool plainReference = false;
};
// `element` is an element (found by its name in `scope`).
CellElementParts ReadCellElement(const pugi::xml_node& element, const NamespaceScope& scope);

// The compact form of the cell whose element `parts` describe, its text
// appended to `values`; nothing for an element that holds anything else
// (then `values` is left as it was).
std::optional<CompactCell> CompactCellOf(const CellElementParts& parts, std::string& values);

// What a compact cell is made of, however its element was read: the values
// of its s and t, the form of its content and the content's text.
struct CompactCellTexts {
  std::optional<std::string_view> style;
  std::optional<std::string_view> type;
  bool styleAfterType = false;  // t came before s
  CompactCell::Form form = CompactCell::Form::Empty;
  std::string_view text;
};
// The same from those, for a cell of the shape CompactCellOf asks for.
std::optional<CompactCell> CompactCellOf(const CompactCellTexts& texts, std::string& values);
// A number stated exactly as it is written back (no sign, no leading zero),
// below CompactCell::kNoStyle.
std::optional<std::uint32_t> CanonicalNumber(std::string_view text);

// The element of a compact cell, appended to `parent`.
pugi::xml_node AppendCellElement(pugi::xml_node parent, CellPos pos, const CompactCell& cell, std::string_view values);
// The text of that element as the part's text has it, appended to `out`
// without making the element.
void AppendCellText(std::string& out, CellPos pos, const CompactCell& cell, std::string_view values);

// What the writes of a constant leave in a cell: a write takes the type
// away and puts the value in place (see Cell::WriteContent).
void ClearCompactValue(CompactCell& cell);
void SetCompactNumber(CompactCell& cell, std::string_view text, std::string& values);
void SetCompactSharedString(CompactCell& cell, std::size_t index);
// The index of the shared string the cell refers to, if it refers to one.
std::uint32_t* CompactSharedString(CompactCell& cell);

}  // namespace sheet
