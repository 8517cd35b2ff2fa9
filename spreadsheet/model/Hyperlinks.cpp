/*
 * Reads and changes the external address of a worksheet's hyperlink through the sheet's
 * relationships. HyperlinkAddress gives an empty text when the link has no relationship id, the id
 * is unknown, or the relationship is internal. SetHyperlinkAddress keeps a relationship other
 * links use untouched and gives this link a new one instead.
 */
#include "Hyperlinks.h"

#include <pugixml.hpp>

#include "Workbook.h"
#include "Worksheet.h"
#include "package/Relationships.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"

namespace sheet {

namespace {

constexpr std::string_view kHyperlink = "hyperlink";

}  // namespace

std::u16string HyperlinkAddress(Workbook& workbook, const Worksheet& worksheet, std::size_t index) {
  const pugi::xml_attribute id = RelationshipIdAttribute(worksheet.Hyperlink(index));
  if (!id) return {};
  const auto relationship = workbook.RelationshipsOf(worksheet).ById(id.value());
  if (!relationship || !relationship->external) return {};
  return win::Utf8ToUtf16(relationship->target);
}

void SetHyperlinkAddress(Workbook& workbook, Worksheet& worksheet, std::size_t index,
                         std::u16string_view address) {
  pugi::xml_node link = worksheet.Hyperlink(index);
  Relationships& relationships = workbook.RelationshipsOf(worksheet);
  const std::string target = win::Utf16ToUtf8(address);
  const pugi::xml_attribute idAttribute = RelationshipIdAttribute(link);
  const std::string id = idAttribute.value();
  const auto relationship = id.empty() ? std::nullopt : relationships.ById(id);
  // Shared means more than one hyperlink of the sheet refers to this id.
  const bool shared = relationship && worksheet.HyperlinksUsingRelationship(id) > 1;

  // Clearing drops the link's id and removes the relationship only when no other link uses it.
  if (address.empty()) {
    if (!relationship) return;
    if (!shared) relationships.Remove(id);
    link.remove_attribute(idAttribute);
    worksheet.MarkContentChanged();
    return;
  }
  // An unshared external relationship is retargeted in place; the id stays, so the sheet's content
  // is not marked changed.
  if (relationship && relationship->external && !shared) {
    if (relationship->target != target) relationships.SetTarget(id, target);
    return;
  }
  // No relationship, an internal one, or a shared one: the link gets a new external relationship,
  // and the old one is left as it is.
  SetRelationshipId(link, relationships.Add(kHyperlink, target, true));
  worksheet.MarkContentChanged();
}

}  // namespace sheet
