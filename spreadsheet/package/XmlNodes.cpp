#include "XmlNodes.h"

#include <algorithm>
#include <cstring>

namespace sheet {

namespace {

constexpr std::string_view kRelationshipsNamespaceEnd = "/relationships";

std::string_view PrefixOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? std::string_view{} : qualifiedName.substr(0, colon + 1);
}

// The namespace a prefix ("r") is bound to where `node` stands.
std::string_view NamespaceOf(const pugi::xml_node& node, std::string_view prefix) {
  const std::string declaration = "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    if (const pugi::xml_attribute a = n.attribute(declaration.c_str())) return a.value();
  }
  return {};
}

bool IsRelationshipsNamespace(std::string_view uri) { return uri.ends_with(kRelationshipsNamespaceEnd); }

// A prefix in scope that is bound to the relationships namespace.
std::string RelationshipsPrefix(const pugi::xml_node& element) {
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) {
    for (const pugi::xml_attribute& a : n.attributes()) {
      const std::string_view name = a.name();
      if (name.starts_with("xmlns:") && IsRelationshipsNamespace(a.value())) {
        return std::string(name.substr(6));
      }
    }
  }
  return {};
}

}  // namespace

std::string_view LocalName(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string NameWithPrefixOf(const pugi::xml_node& node, std::string_view localName) {
  std::string name(PrefixOf(node.name()));
  name += localName;
  return name;
}

// Compared in place: the lookups walk every cell of a sheet, and nearly all
// names carry no prefix.
bool Is(const pugi::xml_node& node, std::string_view localName) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  std::size_t same = 0;
  while (same < localName.size() && name[same] == localName[same]) ++same;
  if (same == localName.size() && name[same] == '\0') return true;
  const char* colon = std::strchr(name, ':');
  return colon != nullptr && std::string_view(colon + 1) == localName;
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (Is(child, localName)) return child;
  }
  return {};
}

pugi::xml_node NextSibling(const pugi::xml_node& node, std::string_view localName) {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (Is(next, localName)) return next;
  }
  return {};
}

// Rich text writes many small elements: their names are put together
// without a string of their own.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName) {
  const std::string_view prefix = PrefixOf(parent.name());
  char name[96];
  if (prefix.size() + localName.size() >= sizeof name) {
    return parent.append_child(NameWithPrefixOf(parent, localName).c_str());
  }
  prefix.copy(name, prefix.size());
  localName.copy(name + prefix.size(), localName.size());
  name[prefix.size() + localName.size()] = '\0';
  return parent.append_child(name);
}

pugi::xml_node InsertElementInOrder(pugi::xml_node parent, std::string_view localName,
                                    std::span<const std::string_view> order) {
  const auto rank = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) - order.begin());
  };
  const std::size_t own = rank(localName);
  const std::string name = NameWithPrefixOf(parent, localName);
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && rank(LocalName(child.name())) > own &&
        rank(LocalName(child.name())) < order.size()) {
      return parent.insert_child_before(name.c_str(), child);
    }
  }
  return parent.append_child(name.c_str());
}

pugi::xml_node RequireChildInOrder(pugi::xml_node parent, std::string_view localName,
                                   std::span<const std::string_view> order) {
  if (pugi::xml_node existing = Child(parent, localName)) return existing;
  return InsertElementInOrder(parent, localName, order);
}

pugi::xml_attribute RelationshipIdAttribute(const pugi::xml_node& element) {
  for (const pugi::xml_attribute& a : element.attributes()) {
    const std::string_view name = a.name();
    const std::string_view prefix = PrefixOf(name);
    if (prefix.empty() || prefix == "xmlns:" || LocalName(name) != "id") continue;
    if (IsRelationshipsNamespace(NamespaceOf(element, prefix.substr(0, prefix.size() - 1)))) {
      return a;
    }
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
    for (int suffix = 2; !NamespaceOf(element, prefix).empty() || element.attribute((prefix + ":id").c_str());
         ++suffix) {
      prefix = "r" + std::to_string(suffix);
    }
    pugi::xml_node root = element;
    while (root.parent().type() == pugi::node_element) root = root.parent();
    root.append_attribute(("xmlns:" + prefix).c_str()) =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  }
  element.append_attribute((prefix + ":id").c_str()) = std::string(id).c_str();
}

bool BoolAttribute(const pugi::xml_node& node, const char* name, bool otherwise) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return otherwise;
  const std::string_view value = attribute.value();
  return value == "1" || value == "true" || value == "on";
}

}  // namespace sheet
