// Packages made in memory from a few parts, for the tests of the package
// layer's writers: no workbook file, so a case shows all it starts from.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/Package.h"
#include "package/ZipArchive.h"

namespace sheet::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// A zip of the parts, in their order.
inline std::shared_ptr<const std::string> PackageBytes(const Parts& parts) {
  // The end-of-directory record of a zip without entries.
  const std::string empty("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
  ArchiveEdits edits;
  edits.added = parts;
  return std::make_shared<const std::string>(RewriteArchive(empty, edits));
}

// The text of a part of the package as its save writes it; empty when the
// save leaves it out.
inline std::string PartAfterSave(Package& package, std::string_view part) {
  const ZipArchive saved(std::make_shared<const std::string>(package.Save()));
  const auto index = saved.Find(part);
  return index ? saved.Read(*index) : std::string();
}

}  // namespace sheet::test
