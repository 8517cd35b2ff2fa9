/*
 * Checks the relationships of the workbook and its sheets against a table of roles, refusing the
 * file with a message naming the relationship and its source part. A relationship of a role's type
 * must reach a part of that role's content type, one of another type must not reach a part of a
 * role's content type, a single role may appear only once, and no part may be reached by two role
 * relationships. The constructor checks the main part; CheckSheetRelationships and ClaimSheet are
 * called for each sheet afterwards, and all calls share roles_ and singleRoles_, so claims from
 * different parts collide.
 */
#include "PartRoles.h"

#include <array>

#include "SpreadsheetError.h"
#include "package/ContentTypes.h"
#include "package/Package.h"
#include "package/PartName.h"
#include "package/Relationships.h"
#include "system/Trace.h"

namespace sheet {

namespace {

struct Role {
  std::string_view kind;         // the relationship type's last segment
  std::string_view contentType;  // what the part it reaches must be
  bool single;                   // a workbook has at most one
};

// Only styles, sharedStrings and theme are single; a workbook may have any number of the others.
constexpr std::array<Role, 6> kRoles = {{
    {"styles", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml", true},
    {"sharedStrings", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml", true},
    {"theme", "application/vnd.openxmlformats-officedocument.theme+xml", true},
    {"calcChain", "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml", false},
    {"worksheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml", false},
    {"table", "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml", false},
}};

const Role* RoleOfRelationship(const Relationship& relationship) {
  for (const Role& role : kRoles) {
    if (relationship.IsOfKind(role.kind)) return &role;
  }
  return nullptr;
}

// Every entry has a content type, so the empty type of a missing part matches no role.
const Role* RoleOfContentType(std::string_view contentType) {
  for (const Role& role : kRoles) {
    if (role.contentType == contentType) return &role;
  }
  return nullptr;
}

[[noreturn]] void Refuse(const Relationships& relationships, const Relationship& relationship,
                         const std::string& why) {
  Fail("The file is not a valid workbook: the relationship \"" + relationship.id + "\" of \"" +
       relationships.SourcePart() + "\" " + why);
}

}  // namespace

PartRoles::PartRoles(Package& package, const std::string& mainPart) : package_(package) {
  const Relationships& relationships = package_.RelationshipsOf(mainPart);
  for (const Relationship& relationship : relationships.All()) Check(relationships, relationship);
}

// A relationship in a role must reach a part of that role's type (or none
// yet: a missing styles or shared strings part is made where it points);
// one of another type must not reach a part that plays a role.
void PartRoles::Check(const Relationships& relationships, const Relationship& relationship) {
  // An external target reaches no part of the package, so there is nothing to check.
  if (relationship.external) return;
  const Role* role = RoleOfRelationship(relationship);
  std::string part;
  try {
    part = relationships.PartOf(relationship);
  } catch (const ole::AutomationError&) {
    // An unresolvable target is fatal only for a role relationship; any other is traced and
    // skipped.
    if (role) throw;
    win::TraceDroppedError("PartRoles::Check");
    return;  // a target the application never follows
  }
  // A part that is not in the package gives an empty content type, which the type check below lets
  // through.
  const std::string contentType = package_.Has(part) ? package_.Types().TypeOf(part) : std::string();
  if (!role) {
    if (const Role* reached = RoleOfContentType(contentType)) {
      Refuse(relationships, relationship,
             "reaches the " + std::string(reached->kind) + " part \"" + part + "\" as a relationship of the type \"" +
                 relationship.type + "\"");
    }
    return;
  }
  if (!contentType.empty() && contentType != role->contentType) {
    Refuse(relationships, relationship,
           "is a " + std::string(role->kind) + " relationship, but its target \"" + part + "\" is a part of the type \"" +
               contentType + "\"");
  }
  // Counted across every Check call on this object, so the second styles relationship anywhere is
  // refused at count 2.
  if (role->single && ++singleRoles_[std::string(role->kind)] > 1) {
    Refuse(relationships, relationship, "is a second " + std::string(role->kind) + " relationship");
  }
  // Claimed only after the other checks pass, so a refused relationship claims nothing.
  Claim(part, role->kind, relationships, relationship);
}

void PartRoles::Claim(const std::string& part, std::string_view role, const Relationships& relationships,
                      const Relationship& relationship) {
  // Keys are case-folded, so part names that differ only in case count as the same part.
  const auto [claimed, added] = roles_.emplace(FoldCase(part), std::string(role));
  if (!added) {
    Refuse(relationships, relationship,
           "reaches the part \"" + part + "\", which another relationship reaches already (as the " +
               claimed->second + ")");
  }
}

void PartRoles::ClaimSheet(const Relationships& relationships, const Relationship& relationship) {
  const std::string part = relationships.PartOf(relationship);
  // The "#sheet" suffix keeps sheet claims apart from role claims, so the worksheet relationship
  // that claimed a part does not block its own sheet, while a second sheet on the same part is
  // refused.
  const auto [claimed, added] = roles_.emplace(FoldCase(part) + "#sheet", "sheet");
  if (!added) Refuse(relationships, relationship, "gives a second sheet the part \"" + part + "\"");
}

void PartRoles::CheckSheetRelationships(const std::string& sheetPart) {
  // A sheet without a relationships part has nothing to check.
  if (!package_.Has(RelationshipsPartOf(sheetPart))) return;
  const Relationships& relationships = package_.RelationshipsOf(sheetPart);
  for (const Relationship& relationship : relationships.All()) Check(relationships, relationship);
}

}  // namespace sheet
