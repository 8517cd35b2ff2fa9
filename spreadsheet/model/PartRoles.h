// The parts a workbook's relationships give the application to read and
// write, each checked at open to play exactly one role: the styles, the
// shared strings, the theme, the calculation chain (which a save drops), a
// worksheet, a list (a worksheet's table, renamed on save).  A save writes
// into those parts by their roles, so a relationship whose type and target
// disagree on what the part is, a second relationship to one of them, or a
// second styles, shared strings or theme relationship would have it write
// into the wrong part; such a workbook is refused instead.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sheet {

class Package;
class Relationships;
struct Relationship;

class PartRoles {
 public:
  // Checks the relationships of the main part (not its sheets' lists).
  // Raises an automation error that names the relationship at fault.
  PartRoles(Package& package, const std::string& mainPart);

  // The part a worksheet's <sheet> entry reaches through `relationship`:
  // raises when another entry reaches it already.
  void ClaimSheet(const Relationships& relationships, const Relationship& relationship);
  // Checks the relationships of a worksheet part.
  void CheckSheetRelationships(const std::string& sheetPart);

 private:
  void Check(const Relationships& relationships, const Relationship& relationship);
  void Claim(const std::string& part, std::string_view role, const Relationships& relationships,
             const Relationship& relationship);

  Package& package_;
  // Folded part name -> the role it plays.
  std::map<std::string, std::string> roles_;
  std::map<std::string, int> singleRoles_;
};

}  // namespace sheet
