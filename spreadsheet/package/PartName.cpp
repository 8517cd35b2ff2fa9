/*
 * Checks and builds the zip entry names of package parts. CheckEntryName refuses any name that
 * could leave the package. ResolveTarget joins a relationship target to the source part's folder,
 * collapses "." and "..", and passes the result through CheckEntryName before answering it.
 * TargetFor and RelationshipsPartOf build names from the folder prefix that FolderOf gives, and
 * FoldCase gives the form in which names compare.
 */
#include "PartName.h"

#include <vector>

#include "SpreadsheetError.h"

namespace sheet {

namespace {

bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

[[noreturn]] void BadName(std::string_view name, const char* why) {
  Fail("The file is not a valid workbook: the part name \"" + std::string(name) + "\" " + why);
}

// Splits on every slash and keeps the empty pieces, so a doubled or trailing slash shows up as an
// empty segment: "a//b" gives "a", "" and "b", and "" gives one empty segment.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

}  // namespace

void CheckEntryName(std::string_view name) {
  if (name.empty()) BadName(name, "is empty");
  if (name.front() == '/') BadName(name, "is absolute");
  if (name.find('\\') != std::string_view::npos) BadName(name, "contains a backslash");
  if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
    BadName(name, "starts with a drive letter");
  }
  for (char ch : name) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) BadName(name, "contains a control character");
  }
  std::string_view body = name;
  // Only one trailing slash is dropped, so "a//" still leaves an empty segment and is refused.
  if (body.back() == '/') body.remove_suffix(1);  // a folder entry
  for (std::string_view segment : Segments(body)) {
    if (segment.empty()) BadName(name, "has an empty segment");
    if (segment == "." || segment == "..") BadName(name, "climbs out of its folder");
    if (segment.find(':') != std::string_view::npos) BadName(name, "contains a colon");
  }
}

std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
  const std::size_t fragment = target.find('#');
  // The fragment is cut before any check, so a target of only "#x" counts as empty.
  if (fragment != std::string_view::npos) target = target.substr(0, fragment);
  if (target.empty()) BadName(target, "is an empty relationship target");
  if (target.find('\\') != std::string_view::npos) BadName(target, "contains a backslash");

  std::vector<std::string_view> resolved;
  if (target.front() == '/') {
    target.remove_prefix(1);
  } else {
    std::string_view folder = FolderOf(sourcePart);
    if (!folder.empty()) folder.remove_suffix(1);
    if (!folder.empty()) resolved = Segments(folder);
  }
  for (std::string_view segment : Segments(target)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." with nothing left to pop would climb above the package root: from
      // "xl/workbook.xml", "../../a" fails here.
      if (resolved.empty()) BadName(target, "points outside the package");
      resolved.pop_back();
      continue;
    }
    resolved.push_back(segment);
  }
  std::string entry;
  for (std::string_view segment : resolved) {
    if (!entry.empty()) entry.push_back('/');
    entry.append(segment);
  }
  // A target that collapses to nothing, such as "xl/..", yields an empty entry and is refused
  // here, as are colons and control characters.
  CheckEntryName(entry);
  return entry;
}

std::string TargetFor(std::string_view sourcePart, std::string_view part) {
  const std::string_view folder = FolderOf(sourcePart);
  // From "xl/workbook.xml", "xl/worksheets/sheet1.xml" gives "worksheets/sheet1.xml" and
  // "docProps/app.xml" gives "/docProps/app.xml"; the prefix test is case-sensitive.
  if (part.starts_with(folder)) return std::string(part.substr(folder.size()));
  return "/" + std::string(part);
}

std::string RelationshipsPartOf(std::string_view part) {
  const std::string_view folder = FolderOf(part);
  return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

std::string_view FolderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1);
}

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& ch : folded) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return folded;
}

}  // namespace sheet
