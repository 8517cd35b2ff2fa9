/*
 * Reads and edits the package's content-types part through the DOM that Package parses and caches,
 * so every call works on one shared tree and each edit is flagged with MarkChanged to be written
 * on the next save. A lookup tries the Override elements by part name first and falls back to the
 * Default elements by extension. Both comparisons go through FoldCase, so names that differ only
 * in case match.
 */
#include "ContentTypes.h"

#include <pugixml.hpp>

#include "Package.h"
#include "PartName.h"
#include "XmlNodes.h"

namespace sheet {

namespace {

bool SameFolded(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

// Override PartName values are absolute, while callers pass names without the leading slash:
// "xl/workbook.xml" is looked up as "/xl/workbook.xml".
std::string OverrideName(std::string_view part) { return "/" + std::string(part); }

// Returns the text after the last dot, but only when that dot lies in the last path segment:
// "xl/media/image1.png" gives "png", while "a.b/c" and "c" give an empty view.
std::string_view ExtensionOf(std::string_view part) {
  const std::size_t dot = part.rfind('.');
  const std::size_t slash = part.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return part.substr(dot + 1);
}

}  // namespace

ContentTypes::ContentTypes(Package& package) : package_(package) {}

std::string ContentTypes::TypeOf(std::string_view part) const {
  const pugi::xml_node root = package_.Xml(kContentTypesPart).document_element();
  const std::string name = OverrideName(part);
  for (pugi::xml_node node = Child(root, "Override", Namespace::ContentTypes); node; node = NextSibling(node, "Override", Namespace::ContentTypes)) {
    if (SameFolded(node.attribute("PartName").value(), name)) return node.attribute("ContentType").value();
  }
  const std::string_view extension = ExtensionOf(part);
  for (pugi::xml_node node = Child(root, "Default", Namespace::ContentTypes); node; node = NextSibling(node, "Default", Namespace::ContentTypes)) {
    if (SameFolded(node.attribute("Extension").value(), extension)) {
      return node.attribute("ContentType").value();
    }
  }
  return {};
}

void ContentTypes::SetOverride(std::string_view part, std::string_view contentType) {
  pugi::xml_node root = package_.Xml(kContentTypesPart).document_element();
  const std::string name = OverrideName(part);
  pugi::xml_node node = Child(root, "Override", Namespace::ContentTypes);
  for (; node; node = NextSibling(node, "Override", Namespace::ContentTypes)) {
    if (SameFolded(node.attribute("PartName").value(), name)) break;
  }
  // A part with no override gets a new element with an empty ContentType attribute, which the next
  // line fills the same way it refills an existing one.
  if (!node) {
    node = AppendElement(root, "Override");
    node.append_attribute("PartName") = name.c_str();
    node.append_attribute("ContentType");
  }
  node.attribute("ContentType").set_value(std::string(contentType).c_str());
  package_.MarkChanged(kContentTypesPart);
}

void ContentTypes::RemoveOverride(std::string_view part) {
  pugi::xml_node root = package_.Xml(kContentTypesPart).document_element();
  const std::string name = OverrideName(part);
  for (pugi::xml_node node = Child(root, "Override", Namespace::ContentTypes); node; node = NextSibling(node, "Override", Namespace::ContentTypes)) {
    if (SameFolded(node.attribute("PartName").value(), name)) {
      // Only the first matching override is removed, and the part is marked changed only when one
      // was found.
      root.remove_child(node);
      package_.MarkChanged(kContentTypesPart);
      return;
    }
  }
}

void ContentTypes::EnsureDefault(std::string_view extension, std::string_view contentType) {
  pugi::xml_node root = package_.Xml(kContentTypesPart).document_element();
  for (pugi::xml_node node = Child(root, "Default", Namespace::ContentTypes); node; node = NextSibling(node, "Default", Namespace::ContentTypes)) {
    if (SameFolded(node.attribute("Extension").value(), extension)) return;
  }
  // Defaults come before overrides in the schema's sequence.
  static constexpr std::string_view kTypesOrder[] = {"Default", "Override"};
  // Places the new Default ahead of every Override element instead of appending it after them.
  pugi::xml_node node = InsertElementInOrder(root, "Default", kTypesOrder);
  node.append_attribute("Extension") = std::string(extension).c_str();
  node.append_attribute("ContentType") = std::string(contentType).c_str();
  package_.MarkChanged(kContentTypesPart);
}

}  // namespace sheet
