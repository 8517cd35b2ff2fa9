// A cell's text as runs: plain text is one run without a font of its own;
// rich text gives each run the properties it sets over the cell's font.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "FontProps.h"
#include "package/NamespaceScope.h"

namespace sheet {

struct TextRun {
  std::u16string text;
  std::optional<FontProps> font;  // none: the cell's font

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct RichString {
  std::vector<TextRun> runs;

  static RichString Plain(std::u16string text);
  std::u16string Text() const;
  bool IsRich() const;
  // The text of a string that is not rich, without a copy.
  std::u16string_view PlainText() const;

  friend bool operator==(const RichString&, const RichString&) = default;
};

// Reads a string item (<si>) or an inline string (<is>): its text, or its
// runs; phonetic runs are not part of the text.
// `scope` holds the item.
RichString ReadRichString(const pugi::xml_node& item,
                          const NamespaceScope& scope = NamespaceScope::ElementByElement());
// Its text alone, for readers that need no runs.
std::u16string ReadText(const pugi::xml_node& item,
                        const NamespaceScope& scope = NamespaceScope::ElementByElement());
// Writes the children of a string item or inline string (the element is
// expected empty).
void WriteRichString(pugi::xml_node item, const RichString& text);

}  // namespace sheet
