#include "NamespaceScope.h"

#include <cstring>

namespace sheet {

namespace {

// Finds an element below the top that declares a namespace.  The library
// walks the subtree itself, which is several times faster than a walk
// through node handles: this visits every cell of a sheet.
class DeclarationFinder : public pugi::xml_tree_walker {
 public:
  bool for_each(pugi::xml_node& node) override {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':')) {
        found = true;
        return false;
      }
    }
    return true;
  }
  bool found = false;
};

bool DeclaresBelow(pugi::xml_node top) {
  DeclarationFinder finder;
  top.traverse(finder);
  return finder.found;
}

std::optional<Namespace> Identify(std::string_view uri) {
  for (const Namespace ns : {Namespace::Main, Namespace::Relationships, Namespace::MarkupCompatibility,
                             Namespace::Drawing, Namespace::PackageRelationships, Namespace::ContentTypes,
                             Namespace::Chart, Namespace::Chart2012}) {
    if (IsNamespace(uri, ns)) return ns;
  }
  return std::nullopt;
}

}  // namespace

NamespaceScope::NamespaceScope(const pugi::xml_node& top)
    : top_(top), flat_(top.type() == pugi::node_element && !DeclaresBelow(top)) {}

const NamespaceScope& NamespaceScope::ElementByElement() {
  static const NamespaceScope scope;
  return scope;
}

std::optional<Namespace> NamespaceScope::NamespaceOf(const pugi::xml_node& element, const char* name,
                                                     const char* colon) const {
  if (!flat_) return Identify(NamespaceUriOf(element));
  const std::string_view prefix =
      colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view{};
  for (const Resolved& known : resolved_) {
    if (known.prefix == prefix) return known.ns;
  }
  const std::string_view uri = ResolvePrefix(top_, prefix);
  // A prefix that nothing binds is looked up again next time: it may be
  // declared on the root later.
  if (uri.empty()) return std::nullopt;
  resolved_.push_back(Resolved{std::string(prefix), Identify(uri)});
  return resolved_.back().ns;
}

// The local name is compared first: most names a lookup meets are not the
// one it seeks.
bool NamespaceScope::Is(const pugi::xml_node& node, std::string_view localName, Namespace ns) const {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  if (std::string_view(colon ? colon + 1 : name) != localName) return false;
  return NamespaceOf(node, name, colon) == ns;
}

bool NamespaceScope::InNamespace(const pugi::xml_node& node, Namespace ns) const {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  return NamespaceOf(node, name, std::strchr(name, ':')) == ns;
}

std::string_view NamespaceScope::NameIn(const pugi::xml_node& node, Namespace ns) const {
  if (node.type() != pugi::node_element) return {};
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  if (NamespaceOf(node, name, colon) != ns) return {};
  return colon ? colon + 1 : name;
}

pugi::xml_node NamespaceScope::Child(const pugi::xml_node& parent, std::string_view localName, Namespace ns) const {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (Is(child, localName, ns)) return child;
  }
  return {};
}

pugi::xml_node NamespaceScope::NextSibling(const pugi::xml_node& node, std::string_view localName,
                                           Namespace ns) const {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (Is(next, localName, ns)) return next;
  }
  return {};
}

}  // namespace sheet
