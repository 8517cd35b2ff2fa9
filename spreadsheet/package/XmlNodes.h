// Element lookups by local name.  Writers differ in the namespace prefixes
// they use ("x:row" as well as "row"), so elements are matched by the name
// after the prefix, and new elements take the prefix of their parent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace sheet {

std::string_view LocalName(std::string_view qualifiedName);
bool Is(const pugi::xml_node& node, std::string_view localName);
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName);
pugi::xml_node NextSibling(const pugi::xml_node& node, std::string_view localName);

// The qualified name for a new element that sits beside or below `node`:
// the local name with `node`'s prefix.
std::string NameWithPrefixOf(const pugi::xml_node& node, std::string_view localName);
// Appends a new element with the parent's prefix.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName);
// Inserts a new element where the schema's sequence `order` puts it among
// the parent's children: before the first child that comes later in it.
pugi::xml_node InsertElementInOrder(pugi::xml_node parent, std::string_view localName,
                                    std::span<const std::string_view> order);
// The child of that name, inserted in schema order when it is missing.
pugi::xml_node RequireChildInOrder(pugi::xml_node parent, std::string_view localName,
                                   std::span<const std::string_view> order);

// The r:id attribute of an element (any prefix bound to the relationships
// namespace), empty when there is none.
pugi::xml_attribute RelationshipIdAttribute(const pugi::xml_node& element);
// Sets it, declaring the namespace on the root element when no prefix for
// it is in scope.
void SetRelationshipId(pugi::xml_node element, std::string_view id);

// An attribute's value read as a boolean by the schema's rules ("1",
// "true"); `otherwise` when the attribute is missing.
bool BoolAttribute(const pugi::xml_node& node, const char* name, bool otherwise);

}  // namespace sheet
