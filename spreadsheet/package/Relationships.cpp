/*
 * Reads and edits the relationships part of one source part through the DOM that Package answers
 * for it. Every query walks the Relationship elements afresh from Root, which answers an empty
 * node when the part does not exist, so a part without relationships reads as having none. Edits
 * create the part when it is first needed (RequireRoot), and each edit that finds its target
 * reports the part changed to the Package. Duplicate ids are checked once, on construction.
 */
#include "Relationships.h"

#include <set>

#include <pugixml.hpp>

#include "ContentTypes.h"
#include "Package.h"
#include "PartName.h"
#include "SpreadsheetError.h"
#include "XmlNodes.h"

namespace sheet {

namespace {

constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";

// Missing attributes read as empty strings; only a TargetMode of exactly "External" marks the
// relationship external.
Relationship Read(const pugi::xml_node& node) {
  return Relationship{node.attribute("Id").value(), node.attribute("Type").value(),
                      node.attribute("Target").value(),
                      std::string_view(node.attribute("TargetMode").value()) == "External"};
}

bool UsesStrictTypes(const Relationships& relationships) {
  for (const Relationship& relationship : relationships.All()) {
    if (std::string_view(relationship.type).starts_with(kStrictRelationshipTypeBase)) return true;
  }
  return false;
}

}  // namespace

bool Relationship::IsOfKind(std::string_view kind) const {
  const std::string_view uri = type;
  for (const std::string_view base : {kRelationshipTypeBase, kStrictRelationshipTypeBase}) {
    // The length test together with the prefix and suffix tests means the type is exactly base
    // plus kind: ".../relationships/styles" matches "styles", while a longer URI that merely ends
    // in "styles" does not.
    if (uri.size() == base.size() + kind.size() && uri.starts_with(base) && uri.ends_with(kind)) return true;
  }
  return false;
}

// Ids name relationships for the parts that refer to them; two of one id
// would let an edit meant for one reach the other.
Relationships::Relationships(Package& package, std::string sourcePart)
    : package_(package), sourcePart_(std::move(sourcePart)),
      partName_(RelationshipsPartOf(sourcePart_)) {
  // All reads the part through the Package here, so a duplicate is refused before any edit can
  // touch it.
  std::set<std::string> ids;
  for (const Relationship& relationship : All()) {
    if (!ids.insert(relationship.id).second) {
      Fail("The file is not a valid workbook: the relationship id \"" + relationship.id +
           "\" occurs twice in \"" + partName_ + "\"");
    }
  }
}

pugi::xml_node Relationships::Root() const {
  if (!package_.Has(partName_)) return {};
  return package_.Xml(partName_).document_element();
}

pugi::xml_node Relationships::RequireRoot() {
  if (pugi::xml_node root = Root()) return root;
  // The new part gets an XML declaration and a Relationships root in the default namespace, so
  // AppendElement later adds unprefixed children; the "rels" extension is ensured as a default
  // content type.
  auto xml = std::make_unique<pugi::xml_document>();
  pugi::xml_node declaration = xml->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  declaration.append_attribute("standalone") = "yes";
  xml->append_child("Relationships").append_attribute("xmlns") = kRelationshipsNamespace;
  package_.Types().EnsureDefault("rels", kRelationshipsContentType);
  return package_.AddXmlPart(partName_, std::move(xml)).document_element();
}

pugi::xml_node Relationships::Find(std::string_view id) const {
  for (pugi::xml_node node = Child(Root(), "Relationship", Namespace::PackageRelationships); node;
       node = NextSibling(node, "Relationship", Namespace::PackageRelationships)) {
    if (node.attribute("Id").value() == id) return node;
  }
  return {};
}

std::vector<Relationship> Relationships::All() const {
  std::vector<Relationship> all;
  for (pugi::xml_node node = Child(Root(), "Relationship", Namespace::PackageRelationships); node;
       node = NextSibling(node, "Relationship", Namespace::PackageRelationships)) {
    all.push_back(Read(node));
  }
  return all;
}

std::optional<Relationship> Relationships::ById(std::string_view id) const {
  if (const pugi::xml_node node = Find(id)) return Read(node);
  return std::nullopt;
}

std::optional<Relationship> Relationships::FirstOfKind(std::string_view kind) const {
  for (const Relationship& relationship : All()) {
    if (relationship.IsOfKind(kind)) return relationship;
  }
  return std::nullopt;
}

std::string Relationships::PartOf(const Relationship& relationship) const {
  return ResolveTarget(sourcePart_, relationship.target);
}

void Relationships::SetTarget(std::string_view id, std::string_view target) {
  pugi::xml_node node = Find(id);
  // An unknown id leaves the part as it is and marks nothing changed.
  if (!node) return;
  node.attribute("Target").set_value(std::string(target).c_str());
  Changed();
}

std::string Relationships::Add(std::string_view kind, std::string_view target, bool external) {
  pugi::xml_node root = RequireRoot();
  // The id is picked before the new element exists, so the search for a free id sees only the
  // relationships already there.
  const std::string id = UnusedId();
  pugi::xml_node node = AppendElement(root, "Relationship");
  node.append_attribute("Id") = id.c_str();
  node.append_attribute("Type") = (std::string(TypeBase()) + std::string(kind)).c_str();
  node.append_attribute("Target") = std::string(target).c_str();
  if (external) node.append_attribute("TargetMode") = "External";
  Changed();
  return id;
}

void Relationships::Remove(std::string_view id) {
  pugi::xml_node node = Find(id);
  if (!node) return;
  node.parent().remove_child(node);
  Changed();
}

// A workbook in the strict form names its relationship types in that form
// too: the types a new relationship takes are those this part or the
// package uses already.
std::string_view Relationships::TypeBase() const {
  // The package's own relationships (source "") are only consulted for other parts; for the
  // package's own part the first test already looked at them.
  const bool strict = UsesStrictTypes(*this) || (!sourcePart_.empty() && UsesStrictTypes(package_.RelationshipsOf("")));
  return strict ? kStrictRelationshipTypeBase : kRelationshipTypeBase;
}

std::string Relationships::UnusedId() const {
  // The smallest free number is answered: with rId1 and rId3 present, this gives rId2.
  for (int n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (!Find(id)) return id;
  }
}

void Relationships::Changed() { package_.MarkChanged(partName_); }

}  // namespace sheet
