// The relationships of one part (its "_rels/<name>.rels" part).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace sheet {

class Package;

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;

  // Whether the type URI names this kind ("worksheet", "hyperlink", ...),
  // in the transitional or the strict form alike (the whole URI, not its
  // last segment: another vendor's "styles" is no stylesheet).
  bool IsOfKind(std::string_view kind) const;
};

inline constexpr std::string_view kRelationshipTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kStrictRelationshipTypeBase =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/";

class Relationships {
 public:
  Relationships(Package& package, std::string sourcePart);

  const std::string& SourcePart() const { return sourcePart_; }
  std::vector<Relationship> All() const;
  std::optional<Relationship> ById(std::string_view id) const;
  std::optional<Relationship> FirstOfKind(std::string_view kind) const;
  // The part an internal relationship points to; raises an automation
  // error when the target leaves the package.
  std::string PartOf(const Relationship& relationship) const;

  void SetTarget(std::string_view id, std::string_view target);
  // Adds a relationship of the kind ("hyperlink") and answers its new id.
  std::string Add(std::string_view kind, std::string_view target, bool external);
  void Remove(std::string_view id);

 private:
  pugi::xml_node Root() const;
  pugi::xml_node RequireRoot();
  pugi::xml_node Find(std::string_view id) const;
  std::string UnusedId() const;
  std::string_view TypeBase() const;
  void Changed();

  Package& package_;
  std::string sourcePart_;
  std::string partName_;
};

}  // namespace sheet
