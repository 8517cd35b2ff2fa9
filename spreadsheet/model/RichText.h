// A cell's text as runs: plain text is one run without a font of its own;
// rich text gives each run the properties it sets over the cell's font.
#pragma once

#include <optional>
#include <functional>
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

// What a string item holds beside its text and runs (phonetic runs, their
// properties, elements of other namespaces) is kept when its runs are
// written anew.  Into a new item of the same part: `to` takes copies of
// `from`'s other children after its runs.
void KeepOtherChildren(const pugi::xml_node& from, pugi::xml_node to, const NamespaceScope& scope);
// In place: the item's runs are replaced by those of `text`, and the other
// children follow them as before.
void RewriteRuns(pugi::xml_node item, const RichString& text, const NamespaceScope& scope);

// Raises an automation error for a string item that the application could
// not write anew without losing or misplacing part of it: a run holding
// more than its properties and text, or alternative content (which readers
// take for different texts).  `where` names the item in the message; it
// is called only then (this checks every string of a workbook).
void CheckStringItem(const pugi::xml_node& item, const NamespaceScope& scope,
                     const std::function<std::string()>& where);

}  // namespace sheet
