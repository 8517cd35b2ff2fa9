// Element lookups by namespace and local name.  Writers differ in the
// prefixes they give a namespace ("x:row" as well as "row" under a default
// declaration), so a name's prefix is resolved through the declarations in
// scope and compared by URI, never as written; new elements take the prefix
// of the element they are put into, which names the same namespace there.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace sheet {

// The namespaces the application reads, each known by the URIs that name
// it in the transitional and the strict forms of the format.
enum class Namespace {
  Main,                  // SpreadsheetML
  PackageRelationships,  // the elements of a relationships part
  ContentTypes,          // [Content_Types].xml
  Drawing,               // DrawingML, which the theme is written in
  MarkupCompatibility,   // mc:AlternateContent, mc:Ignorable
  Relationships,         // the r:id attributes that name relationships
  Chart,                 // DrawingML charts
  Chart2012,             // Excel 2013's extensions of charts (c15)
};

// The URI an element's name or an attribute's prefix stands for where
// `node` stands; empty for no namespace or an undeclared prefix.
std::string_view NamespaceUriOf(const pugi::xml_node& element);
std::string_view ResolvePrefix(const pugi::xml_node& node, std::string_view prefix);
bool IsNamespace(std::string_view uri, Namespace ns);
// The URI that a new declaration of the namespace takes beside `element`:
// the strict one in a part written in the strict form.
std::string_view UriToDeclare(const pugi::xml_node& element, Namespace ns);

std::string_view LocalName(std::string_view qualifiedName);
bool Is(const pugi::xml_node& node, std::string_view localName, Namespace ns = Namespace::Main);
bool InNamespace(const pugi::xml_node& node, Namespace ns);
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName, Namespace ns = Namespace::Main);
pugi::xml_node NextSibling(const pugi::xml_node& node, std::string_view localName,
                           Namespace ns = Namespace::Main);

// The qualified name for a new element that sits below `node`: the local
// name with `node`'s prefix.
std::string NameWithPrefixOf(const pugi::xml_node& node, std::string_view localName);
// Appends a new element with the parent's prefix.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName);
// Inserts a new element where the schema's sequence `order` puts it among
// the parent's children (those of its namespace, and the alternatives of
// mc:AlternateContent by what they hold): before the first child that
// comes later in it.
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
