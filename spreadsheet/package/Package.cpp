/*
 * Keeps a zip package's parts in three layers: the archive as read, a map of parsed or added XML
 * parts keyed by folded name, and a map of removed parts. Lookups consult the removed set and the
 * parsed map before the archive. Parts are parsed on demand by Xml or handed over by AdoptXml, and
 * edits are flagged with MarkChanged. Save turns the changed, added and removed parts into one set
 * of archive edits. Relationships and ContentTypes objects hold a reference to this package and
 * reach their parts through it.
 */
#include "Package.h"

#include "ContentTypes.h"
#include "PartName.h"
#include "Relationships.h"
#include "SpreadsheetError.h"
#include "XmlDocument.h"

namespace sheet {

Package::Package(std::shared_ptr<const std::string> bytes) : archive_(std::move(bytes)) {
  if (!Has(kContentTypesPart)) {
    Fail("The file is not a valid workbook: the package has no [Content_Types].xml");
  }
  contentTypes_ = std::make_unique<ContentTypes>(*this);
  Xml(kContentTypesPart);  // a damaged one fails the open, not a later save
}

Package::~Package() = default;

bool Package::Has(std::string_view part) const {
  const std::string folded = FoldCase(part);
  // A removed part stays hidden even though the archive still holds it, until AddXmlPart brings it
  // back.
  if (removed_.count(folded)) return false;
  const auto xml = xmlParts_.find(folded);
  if (xml != xmlParts_.end()) return true;
  return archive_.Find(part).has_value();
}

std::string Package::StoredName(std::string_view part) const {
  const auto xml = xmlParts_.find(FoldCase(part));
  if (xml != xmlParts_.end()) return xml->second.name;
  if (const auto index = archive_.Find(part)) return archive_.Entries()[*index].name;
  return std::string(part);
}

Package::XmlPart* Package::FindXml(std::string_view part) {
  const auto found = xmlParts_.find(FoldCase(part));
  return found == xmlParts_.end() ? nullptr : &found->second;
}

pugi::xml_document& Package::Xml(std::string_view part) {
  if (XmlPart* cached = FindXml(part)) return *cached->xml;
  const auto index = archive_.Find(part);
  // The cached map is tried first because added parts live only there; a stored part that was
  // removed counts as missing.
  if (!index || removed_.count(FoldCase(part))) {
    Fail("The file is not a valid workbook: the part \"" + std::string(part) + "\" is missing");
  }
  const std::string& name = archive_.Entries()[*index].name;
  // The map key is the folded name, while the XmlPart keeps the archive's own spelling, which Save
  // needs to replace the right entry.
  XmlPart parsed{name, ParseXml(archive_.Read(*index), name)};
  return *xmlParts_.emplace(FoldCase(part), std::move(parsed)).first->second.xml;
}

std::optional<std::string> Package::UnparsedText(std::string_view part) const {
  // A part that is parsed already is represented by its DOM, which may differ from the stored
  // text, so nothing is returned for it.
  if (xmlParts_.count(FoldCase(part)) || removed_.count(FoldCase(part))) return std::nullopt;
  const auto index = archive_.Find(part);
  if (!index) return std::nullopt;
  return archive_.Read(*index);
}

pugi::xml_document& Package::AdoptXml(std::string_view part, std::unique_ptr<pugi::xml_document> xml) {
  XmlPart adopted{StoredName(part), std::move(xml)};
  return *xmlParts_.insert_or_assign(FoldCase(part), std::move(adopted)).first->second.xml;
}

void Package::WriteChildrenWith(std::string_view part, pugi::xml_node element, ChildrenWriter children) {
  // Has no effect for a part that is neither parsed nor added, because only those parts are
  // written by Save.
  if (XmlPart* xml = FindXml(part)) {
    xml->writtenElement = element;
    xml->writeChildren = std::move(children);
  }
}

Relationships& Package::RelationshipsOf(std::string_view sourcePart) {
  const std::string folded = FoldCase(sourcePart);
  auto found = relationships_.find(folded);
  if (found == relationships_.end()) {
    // Created on first request and cached by folded name, so later calls that spell the part in
    // another case share one object.
    found = relationships_
                .emplace(folded, std::make_unique<Relationships>(*this, StoredName(sourcePart)))
                .first;
  }
  return *found->second;
}

ContentTypes& Package::Types() { return *contentTypes_; }

void Package::MarkChanged(std::string_view part) {
  if (XmlPart* xml = FindXml(part)) xml->changed = true;
}

pugi::xml_document& Package::AddXmlPart(std::string_view part,
                                        std::unique_ptr<pugi::xml_document> xml) {
  const std::string folded = FoldCase(part);
  // A part that replaces a stored entry keeps the entry's spelling and is not flagged as added, so
  // Save writes it as a replacement. A new part enters addedOrder_ once, on its first insertion,
  // which fixes the order in which Save adds it.
  const bool replacesStored = archive_.Find(part).has_value();
  removed_.erase(folded);
  XmlPart added{std::string(part), std::move(xml), true, !replacesStored};
  if (replacesStored) added.name = archive_.Entries()[*archive_.Find(part)].name;
  auto [slot, inserted] = xmlParts_.insert_or_assign(folded, std::move(added));
  if (inserted && slot->second.added) addedOrder_.push_back(folded);
  return *slot->second.xml;
}

std::string Package::FreePartName(std::string_view folder, std::string_view stem, std::string_view extension) const {
  std::string name = std::string(folder) + std::string(stem) + std::string(extension);
  // With folder "xl/worksheets/", stem "sheet" and extension ".xml", the names tried are
  // sheet.xml, then sheet2.xml, sheet3.xml and so on, each checked through the case-folding Has.
  for (int number = 2; Has(name); ++number) {
    name = std::string(folder) + std::string(stem) + std::to_string(number) + std::string(extension);
  }
  return name;
}

void Package::Remove(std::string_view part) {
  const std::string folded = FoldCase(part);
  const std::string stored = StoredName(part);
  const auto xml = xmlParts_.find(folded);
  const bool wasAdded = xml != xmlParts_.end() && xml->second.added;
  if (xml != xmlParts_.end()) xmlParts_.erase(xml);
  // An added part leaves no trace. A stored part is recorded under its stored name so that Save
  // deletes the entry. In both cases its content-type override is dropped as well.
  if (wasAdded) {
    std::erase(addedOrder_, folded);
  } else if (archive_.Find(part)) {
    removed_.emplace(folded, stored);
  }
  contentTypes_->RemoveOverride(part);
}

std::string Package::Save() {
  ArchiveEdits edits;
  for (const auto& [folded, part] : xmlParts_) {
    // Added parts are skipped here and written below in the order they were added; parsed parts
    // that never changed are left as stored.
    if (!part.changed || part.added) continue;
    const auto stored = archive_.Find(part.name);
    // The stored entry's size is passed on to DeflateXml, or 0 when the archive has no such entry.
    const std::size_t size = stored ? static_cast<std::size_t>(archive_.Entries()[*stored].size) : 0;
    edits.replacedDeflated.emplace(part.name, DeflateXml(*part.xml, size, part.writtenElement, part.writeChildren));
  }
  for (const std::string& folded : addedOrder_) {
    const XmlPart& part = xmlParts_.at(folded);
    edits.addedDeflated.emplace_back(part.name, DeflateXml(*part.xml, 0, part.writtenElement, part.writeChildren));
  }
  for (const auto& [folded, stored] : removed_) edits.removed.insert(stored);
  return RewriteArchive(archive_.Bytes(), edits);
}

}  // namespace sheet
