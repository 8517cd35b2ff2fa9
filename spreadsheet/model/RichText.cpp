/*
 * Converts a cell's text between runs and the children of a string item or inline string. Reading
 * walks the item's <t> and <r> children in order, one run each. Writing emits one <t> for a string
 * that is not rich, or one <r> per run otherwise. RewriteRuns and KeepOtherChildren replace only
 * the <t> and <r> elements, so the item's other elements survive a rewrite, after the new runs.
 */
#include "RichText.h"

#include <vector>

#include "SpreadsheetError.h"
#include "StringEscapes.h"
#include "package/XmlNodes.h"

namespace sheet {

namespace {

// child_value gives only the first character-data child of <t>.
std::u16string TextOf(const pugi::xml_node& t) { return FromXmlText(t.child_value()); }

bool IsTextOrRun(const pugi::xml_node& child, const NamespaceScope& scope) {
  return scope.Is(child, "t") || scope.Is(child, "r");
}

[[noreturn]] void Unwritable(const std::string& where, const std::string& why) {
  Fail("The file is not a valid workbook: " + where + " " + why);
}

void WriteTextElement(pugi::xml_node parent, std::u16string_view text) {
  pugi::xml_node t = AppendElement(parent, "t");
  // The attribute is added only when NeedsSpacePreserved asks for it, so most texts are written as
  // a bare <t>.
  if (NeedsSpacePreserved(text)) t.append_attribute("xml:space") = "preserve";
  t.append_child(pugi::node_pcdata).set_value(ToXmlText(text).c_str());
}

}  // namespace

RichString RichString::Plain(std::u16string text) {
  RichString plain;
  plain.runs.push_back(TextRun{std::move(text), std::nullopt});
  return plain;
}

std::u16string RichString::Text() const {
  if (runs.size() == 1) return runs.front().text;
  std::u16string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

std::u16string_view RichString::PlainText() const {
  // Only the first run: for a rich string this is not the whole text. No runs gives an empty view.
  return runs.empty() ? std::u16string_view{} : std::u16string_view(runs.front().text);
}

bool RichString::IsRich() const {
  for (const TextRun& run : runs) {
    if (run.font) return true;
  }
  // Two or more runs without fonts also count as rich, so they are written back as separate <r>
  // runs rather than merged into one <t>.
  return runs.size() > 1;
}

namespace {

// Each run of a string item: its text element and its properties (none for
// a plain text).  Phonetic runs are not part of the text.
template <typename Visit>
void ForEachRun(const pugi::xml_node& item, const NamespaceScope& scope, Visit visit) {
  // Runs keep document order; only direct <t> and <r> children count.
  for (const pugi::xml_node& child : item.children()) {
    if (scope.Is(child, "t")) {
      visit(child, pugi::xml_node{});
    } else if (scope.Is(child, "r")) {
      visit(scope.Child(child, "t"), scope.Child(child, "rPr"));
    }
  }
}

}  // namespace

RichString ReadRichString(const pugi::xml_node& item, const NamespaceScope& scope) {
  RichString text;
  ForEachRun(item, scope, [&](const pugi::xml_node& t, const pugi::xml_node& properties) {
    TextRun run{TextOf(t), std::nullopt};
    if (properties) run.font = ReadFont(properties, scope);
    text.runs.push_back(std::move(run));
  });
  // An item with no text still reads as one empty run without a font, equal to RichString::Plain
  // of an empty text, so IsRich calls it plain.
  if (text.runs.empty()) text.runs.emplace_back();
  return text;
}

std::u16string ReadText(const pugi::xml_node& item, const NamespaceScope& scope) {
  std::u16string text;
  ForEachRun(item, scope, [&](const pugi::xml_node& t, const pugi::xml_node&) {
    if (text.empty()) {
      text = TextOf(t);
    } else {
      text += TextOf(t);
    }
  });
  return text;
}

void WriteRichString(pugi::xml_node item, const RichString& text) {
  if (!text.IsRich()) {
    WriteTextElement(item, text.PlainText());
    return;
  }
  // The runs of a formatted cell alternate between a few fonts: the
  // properties of each are put together once and copied after that.
  const FontProps* lastFont = nullptr;
  pugi::xml_node lastProperties;
  for (const TextRun& run : text.runs) {
    pugi::xml_node r = AppendElement(item, "r");
    if (run.font) {
      // Compared only with the last font written out: fonts A, A copy the first <rPr>, while A, B,
      // A build A's properties twice. lastFont points into text.runs, which the loop leaves
      // unchanged.
      if (lastFont && *lastFont == *run.font) {
        r.append_copy(lastProperties);
      } else {
        lastProperties = AppendElement(r, "rPr");
        WriteFont(lastProperties, *run.font, FontElement::Run);
        lastFont = &*run.font;
      }
    }
    WriteTextElement(r, run.text);
  }
}

void KeepOtherChildren(const pugi::xml_node& from, pugi::xml_node to, const NamespaceScope& scope) {
  for (const pugi::xml_node& child : from.children()) {
    // Only element children are copied; text and comment nodes between them are not.
    if (child.type() == pugi::node_element && !IsTextOrRun(child, scope)) to.append_copy(child);
  }
}

void RewriteRuns(pugi::xml_node item, const RichString& text, const NamespaceScope& scope) {
  std::vector<pugi::xml_node> kept;
  for (pugi::xml_node child = item.first_child(); child;) {
    // Taken first, because the current child may be removed before the loop moves on.
    const pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element && !IsTextOrRun(child, scope)) {
      kept.push_back(child);
    } else {
      item.remove_child(child);
    }
    child = next;
  }
  WriteRichString(item, text);
  // Kept elements move after the new runs in their old order: <rPh/><t>a</t> becomes
  // <t>a</t><rPh/>.
  for (const pugi::xml_node& child : kept) item.append_move(child);
}

void CheckStringItem(const pugi::xml_node& item, const NamespaceScope& scope,
                     const std::function<std::string()>& where) {
  // Every cell of inline text comes here: the children are walked by hand,
  // and each is looked at once.
  for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = LocalName(child.name());
    // The local name is tested before the namespace, so AlternateContent is caught under whatever
    // prefix it uses.
    if (name == "AlternateContent" && scope.InNamespace(child, Namespace::MarkupCompatibility)) {
      Unwritable(where(), "holds alternative content, which readers take for different texts");
    }
    if (name != "r" || !scope.InNamespace(child)) continue;
    for (const pugi::xml_node& part : child.children()) {
      // A run may hold only <rPr> and <t> as elements; other nodes, such as whitespace, are not
      // checked.
      if (part.type() == pugi::node_element && !scope.Is(part, "rPr") && !scope.Is(part, "t")) {
        Unwritable(where(), "has a text run holding the element \"" + std::string(part.name()) +
                              "\", which no run holds beside its properties and text");
      }
    }
  }
}

}  // namespace sheet
