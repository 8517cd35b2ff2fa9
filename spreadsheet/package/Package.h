// An Office Open XML package held in memory: the zip read once, its XML
// parts parsed on first use and edited in place, and a save that rewrites
// exactly the parts that changed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "XmlDocument.h"
#include "ZipArchive.h"

namespace sheet {

class ContentTypes;
class Relationships;

class Package {
 public:
  // Raises an automation error when the bytes are no zip package or the
  // package lacks its content types.
  explicit Package(std::shared_ptr<const std::string> bytes);
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  bool Has(std::string_view part) const;
  // The stored name of a part, which may differ in case from `part`.
  std::string StoredName(std::string_view part) const;
  // The parsed XML of a part, parsed once.  Raises an automation error when
  // it is missing or is no valid XML.
  pugi::xml_document& Xml(std::string_view part);
  // The relationships of a part; empty (and created on the first addition)
  // when the part has none.
  Relationships& RelationshipsOf(std::string_view sourcePart);
  ContentTypes& Types();

  // The stored text of a part not parsed yet, for a reader that parses it
  // in its own way and hands the DOM over (AdoptXml); nothing when it is
  // parsed already or missing.
  std::optional<std::string> UnparsedText(std::string_view part) const;
  // The DOM of a stored part, parsed by its reader; it replaces one the
  // part may have.
  pugi::xml_document& AdoptXml(std::string_view part, std::unique_ptr<pugi::xml_document> xml);
  // The children of `element` of the part's DOM are written by `children`
  // when the part is saved.
  void WriteChildrenWith(std::string_view part, pugi::xml_node element, ChildrenWriter children);

  // Records that the DOM of an XML part now differs from the stored part.
  void MarkChanged(std::string_view part);
  // A new XML part, written with the next save.
  pugi::xml_document& AddXmlPart(std::string_view part, std::unique_ptr<pugi::xml_document> xml);
  // A name for a new part in `folder` that no part has: stem + extension,
  // else with a number after the stem.
  std::string FreePartName(std::string_view folder, std::string_view stem, std::string_view extension) const;
  // Drops a part from the package.
  void Remove(std::string_view part);

  // The bytes of the package as it stands now.
  std::string Save();

 private:
  struct XmlPart {
    std::string name;  // as stored
    std::unique_ptr<pugi::xml_document> xml;
    bool changed = false;
    bool added = false;
    pugi::xml_node writtenElement{};  // whose children `writeChildren` writes
    ChildrenWriter writeChildren{};
  };

  XmlPart* FindXml(std::string_view part);

  ZipArchive archive_;
  std::map<std::string, XmlPart> xmlParts_;  // by folded name
  std::vector<std::string> addedOrder_;      // folded names
  std::map<std::string, std::string> removed_;  // folded name -> stored name
  std::map<std::string, std::unique_ptr<Relationships>> relationships_;
  std::unique_ptr<ContentTypes> contentTypes_;
};

}  // namespace sheet
