/*
 * Namespace-aware lookups and edits over pugixml's DOM, which keeps qualified names and xmlns
 * attributes as plain text. A namespace is found by walking up from an element to the declaration
 * of its prefix, and each Namespace value matches both its transitional and its strict URI, so one
 * set of lookups serves both forms of a workbook. New elements take their parent's prefix, and
 * SetRelationshipId finds or declares a prefix for the relationships namespace.
 */
#include "XmlNodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sheet {

namespace {

struct NamespaceUris {
  std::string_view transitional;
  std::string_view strict;  // empty where both forms use one
};

constexpr std::string_view kStrictPrefix = "http://purl.oclc.org/ooxml/";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

constexpr NamespaceUris UrisOf(Namespace ns) {
  switch (ns) {
    case Namespace::Main:
      return {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
              "http://purl.oclc.org/ooxml/spreadsheetml/main"};
    case Namespace::PackageRelationships:
      return {"http://schemas.openxmlformats.org/package/2006/relationships", {}};
    case Namespace::ContentTypes:
      return {"http://schemas.openxmlformats.org/package/2006/content-types", {}};
    case Namespace::Drawing:
      return {"http://schemas.openxmlformats.org/drawingml/2006/main", "http://purl.oclc.org/ooxml/drawingml/main"};
    case Namespace::MarkupCompatibility:
      return {"http://schemas.openxmlformats.org/markup-compatibility/2006", {}};
    case Namespace::Relationships:
      return {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
              "http://purl.oclc.org/ooxml/officeDocument/relationships"};
    case Namespace::Chart:
      return {"http://schemas.openxmlformats.org/drawingml/2006/chart", "http://purl.oclc.org/ooxml/drawingml/chart"};
    case Namespace::Chart2012:
      return {"http://schemas.microsoft.com/office/drawing/2012/chart", {}};
  }
  return {};
}

// "x" of "x:row"; empty for a name without one.
std::string_view PrefixOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? std::string_view{} : qualifiedName.substr(0, colon);
}

// The declaration an attribute makes ("" for xmlns="...", "x" for
// xmlns:x="..."), or nothing when it declares none.
bool Declares(const char* attributeName, std::string_view& prefix) {
  // "xmlns" alone declares the default namespace, while "xmlnsfoo" declares nothing, so the
  // character after the five letters must be the end or a colon.
  if (std::strncmp(attributeName, "xmlns", 5) != 0) return false;
  if (attributeName[5] == '\0') {
    prefix = {};
    return true;
  }
  if (attributeName[5] != ':') return false;
  prefix = attributeName + 6;
  return true;
}

// The element that mc:AlternateContent stands for among its parent's
// children: what its first alternative holds.
pugi::xml_node AlternativeContent(const pugi::xml_node& alternate) {
  for (const pugi::xml_node& choice : alternate.children()) {
    // Choice and Fallback alike count as alternatives; one that holds no element is passed over
    // for the next.
    if (!InNamespace(choice, Namespace::MarkupCompatibility)) continue;
    for (const pugi::xml_node& content : choice.children()) {
      if (content.type() == pugi::node_element) return content;
    }
  }
  return {};
}

// The prefix in scope that is bound to the relationships namespace; a
// declaration further in hides one further out.
std::string RelationshipsPrefix(const pugi::xml_node& element) {
  std::vector<std::string_view> seen;
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) {
    for (const pugi::xml_attribute& a : n.attributes()) {
      std::string_view prefix;
      // Default declarations are skipped, since an unprefixed attribute belongs to no namespace
      // and cannot carry the id.
      if (!Declares(a.name(), prefix) || prefix.empty()) continue;
      // A prefix already met further in hides its outer declarations: with xmlns:r bound to
      // another URI inside and to the relationships URI outside, r is not answered.
      if (std::find(seen.begin(), seen.end(), prefix) != seen.end()) continue;
      seen.push_back(prefix);
      if (IsNamespace(a.value(), Namespace::Relationships)) return std::string(prefix);
    }
  }
  return {};
}

}  // namespace

// Each element is asked for the one declaration by its name: the lookups
// of every cell pass here, and the library scans attributes faster than a
// loop over them could.
std::string_view ResolvePrefix(const pugi::xml_node& node, std::string_view prefix) {
  if (prefix == "xml") return kXmlNamespace;
  char stackName[64];
  std::string heapName;
  const char* declaration = stackName;
  // The name needs six characters for "xmlns:", the prefix and a terminator, so a prefix of up to
  // 57 characters fits; for the empty prefix the colon is overwritten, giving "xmlns". Longer
  // prefixes use a heap string.
  if (prefix.size() + 7 <= sizeof stackName) {
    std::memcpy(stackName, "xmlns:", 6);
    std::size_t length = prefix.empty() ? 5 : 6;
    length += prefix.copy(stackName + length, prefix.size());
    stackName[length] = '\0';
  } else {
    heapName = "xmlns:" + std::string(prefix);
    declaration = heapName.c_str();
  }
  // The walk stops at the document node above the root element, and an unbound prefix answers
  // empty; the answer points into the DOM's attribute text.
  for (pugi::xml_node n = node; n.type() == pugi::node_element; n = n.parent()) {
    if (const pugi::xml_attribute a = n.attribute(declaration)) return a.value();
  }
  return {};
}

std::string_view NamespaceUriOf(const pugi::xml_node& element) {
  return ResolvePrefix(element, PrefixOf(element.name()));
}

bool IsNamespace(std::string_view uri, Namespace ns) {
  const NamespaceUris uris = UrisOf(ns);
  // An empty URI is refused first: an unbound prefix resolves to empty, and so is the strict form
  // of a namespace that has only one URI, which would otherwise match it.
  return !uri.empty() && (uri == uris.transitional || uri == uris.strict);
}

std::string_view UriToDeclare(const pugi::xml_node& element, Namespace ns) {
  const NamespaceUris uris = UrisOf(ns);
  // The element's own namespace picks the form: an element in the strict spreadsheetml namespace
  // gets the strict URI, unless the namespace asked for has none.
  const bool strict = NamespaceUriOf(element).starts_with(kStrictPrefix);
  return strict && !uris.strict.empty() ? uris.strict : uris.transitional;
}

std::string_view LocalName(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string NameWithPrefixOf(const pugi::xml_node& node, std::string_view localName) {
  const std::string_view prefix = PrefixOf(node.name());
  std::string name;
  // A parent named "x:sheetData" and "row" give "x:row"; an unprefixed parent gives "row".
  name.reserve(prefix.size() + 1 + localName.size());
  if (!prefix.empty()) {
    name += prefix;
    name += ':';
  }
  name += localName;
  return name;
}

bool InNamespace(const pugi::xml_node& node, Namespace ns) {
  return node.type() == pugi::node_element && IsNamespace(NamespaceUriOf(node), ns);
}

// The local name is compared first and in place: the lookups walk every
// cell of a sheet, and most names they meet are not the one sought.
bool Is(const pugi::xml_node& node, std::string_view localName, Namespace ns) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  if (std::string_view(colon ? colon + 1 : name) != localName) return false;
  return IsNamespace(NamespaceUriOf(node), ns);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName, Namespace ns) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (Is(child, localName, ns)) return child;
  }
  return {};
}

pugi::xml_node NextSibling(const pugi::xml_node& node, std::string_view localName, Namespace ns) {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (Is(next, localName, ns)) return next;
  }
  return {};
}

// Rich text writes many small elements: their names are put together
// without a string of their own.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName) {
  const std::string_view prefix = PrefixOf(parent.name());
  char name[96];
  // Prefix, colon, local name and terminator must fit the 96 bytes; a name of 95 characters or
  // more goes through a string instead.
  if (prefix.size() + 1 + localName.size() >= sizeof name) {
    return parent.append_child(NameWithPrefixOf(parent, localName).c_str());
  }
  std::size_t length = prefix.copy(name, prefix.size());
  if (length > 0) name[length++] = ':';
  length += localName.copy(name + length, localName.size());
  name[length] = '\0';
  return parent.append_child(name);
}

pugi::xml_node InsertElementInOrder(pugi::xml_node parent, std::string_view localName,
                                    std::span<const std::string_view> order) {
  const std::string_view parentUri = NamespaceUriOf(parent);
  const auto rank = [&](const pugi::xml_node& child) {
    pugi::xml_node ranked = child;
    if (Is(child, "AlternateContent", Namespace::MarkupCompatibility)) ranked = AlternativeContent(child);
    // Elements of another namespace and names missing from order (find answers order.size()) rank
    // last and are never inserted before; an mc:AlternateContent ranks as the element of its first
    // alternative.
    if (ranked.type() != pugi::node_element || NamespaceUriOf(ranked) != parentUri) return order.size();
    const std::string_view name = LocalName(ranked.name());
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
  };
  const std::size_t own =
      static_cast<std::size_t>(std::find(order.begin(), order.end(), localName) - order.begin());
  const std::string name = NameWithPrefixOf(parent, localName);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::size_t childRank = rank(child);
    // The new element goes before the first known sibling that ranks after it: with order a, b, c
    // and children a, x, c, inserting b lands before c. A name missing from order ranks
    // order.size(), matches nothing and is appended.
    if (childRank > own && childRank < order.size()) return parent.insert_child_before(name.c_str(), child);
  }
  return parent.append_child(name.c_str());
}

pugi::xml_node RequireChildInOrder(pugi::xml_node parent, std::string_view localName,
                                   std::span<const std::string_view> order) {
  // An existing child is answered where it stands, even out of order.
  if (pugi::xml_node existing = Child(parent, localName)) return existing;
  return InsertElementInOrder(parent, localName, order);
}

pugi::xml_attribute RelationshipIdAttribute(const pugi::xml_node& element) {
  for (const pugi::xml_attribute& a : element.attributes()) {
    const std::string_view name = a.name();
    const std::string_view prefix = PrefixOf(name);
    // An unprefixed attribute is in no namespace and xmlns:id is a declaration, so neither can be
    // the id; either form of the relationships URI matches.
    if (prefix.empty() || prefix == "xmlns" || LocalName(name) != "id") continue;
    if (IsNamespace(ResolvePrefix(element, prefix), Namespace::Relationships)) return a;
  }
  return {};
}

void SetRelationshipId(pugi::xml_node element, std::string_view id) {
  if (pugi::xml_attribute existing = RelationshipIdAttribute(element)) {
    existing.set_value(std::string(id).c_str());
    return;
  }
  std::string prefix = RelationshipsPrefix(element);
  if (prefix.empty()) {
    // A damaged part may bind "r" to another namespace, or carry an "r:id"
    // of no namespace; a prefix nothing in scope uses keeps the part XML.
    prefix = "r";
    // Tries "r", then "r2", "r3" and so on until a prefix is neither bound in scope nor already
    // used by an id attribute on the element.
    for (int suffix = 2; !ResolvePrefix(element, prefix).empty() || element.attribute((prefix + ":id").c_str());
         ++suffix) {
      prefix = "r" + std::to_string(suffix);
    }
    pugi::xml_node root = element;
    while (root.parent().type() == pugi::node_element) root = root.parent();
    // The declaration goes on the topmost element, so it is in scope for every element of the part
    // and a later call on another element finds this prefix.
    root.append_attribute(("xmlns:" + prefix).c_str()) =
        std::string(UriToDeclare(element, Namespace::Relationships)).c_str();
  }
  element.append_attribute((prefix + ":id").c_str()) = std::string(id).c_str();
}

bool BoolAttribute(const pugi::xml_node& node, const char* name, bool otherwise) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return otherwise;
  const std::string_view value = attribute.value();
  // Only "1", "true" and "on" read as true; any other present value, "0" or "True" alike, reads as
  // false, and only a missing attribute gives the fallback.
  return value == "1" || value == "true" || value == "on";
}

}  // namespace sheet
