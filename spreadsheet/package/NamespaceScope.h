// The namespaces of a subtree of a part (a sheet's cells, the shared
// strings) resolved once for all its elements.  Declarations stand on a
// part's root in every writer's output; where no element below the
// subtree's top declares a namespace, a prefix means in all of it what it
// means at the top, and is looked up there once instead of through every
// element's ancestors.  A subtree that does declare one below its top is
// resolved element by element, as XmlNodes does.  The application never
// adds a declaration inside such a subtree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "XmlNodes.h"

namespace sheet {

class NamespaceScope {
 public:
  // Resolves element by element.
  NamespaceScope() = default;
  // Walks the subtree once to see whether it declares namespaces.
  explicit NamespaceScope(const pugi::xml_node& top);

  // A scope of no subtree, for callers that have none.
  static const NamespaceScope& ElementByElement();

  // As the functions of XmlNodes, for elements of the subtree.
  bool Is(const pugi::xml_node& node, std::string_view localName, Namespace ns = Namespace::Main) const;
  bool InNamespace(const pugi::xml_node& node, Namespace ns = Namespace::Main) const;
  // The local name of an element of `ns`, empty for any other node: one
  // look at a child that a caller compares with several names.
  std::string_view NameIn(const pugi::xml_node& node, Namespace ns = Namespace::Main) const;
  pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName,
                       Namespace ns = Namespace::Main) const;
  pugi::xml_node NextSibling(const pugi::xml_node& node, std::string_view localName,
                             Namespace ns = Namespace::Main) const;

 private:
  struct Resolved {
    std::string prefix;
    std::optional<Namespace> ns;  // none: a namespace the application does not read
  };

  // The namespace of an element whose name is `name`, its prefix ending
  // at `colon` (null for none).
  std::optional<Namespace> NamespaceOf(const pugi::xml_node& element, const char* name, const char* colon) const;

  pugi::xml_node top_;
  bool flat_ = false;
  // Prefixes resolved at the top so far.
  mutable std::vector<Resolved> resolved_;
};

}  // namespace sheet
