// Names of the parts of a package as the zip stores them ("xl/workbook.xml",
// no leading slash) and the rules that keep every name inside the package.
#pragma once

#include <string>
#include <string_view>

namespace sheet {

// Raises an automation error for a zip entry name that could climb out of
// the package or is no part name at all: "..", "." or empty segments, a
// leading slash, a backslash, a drive letter, control characters.  A
// trailing slash (a folder entry) is allowed.
void CheckEntryName(std::string_view name);

// The part that a relationship of `sourcePart` points to, as an entry name.
// `target` is relative to the source part's folder, or absolute ("/xl/..").
// Raises an automation error when it leaves the package.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);

// The target to write in a relationship of `sourcePart` for `part`:
// relative when the part lies in or below the source's folder, else absolute.
std::string TargetFor(std::string_view sourcePart, std::string_view part);

// The relationships part of a part ("xl/_rels/workbook.xml.rels"); the
// package's own relationships for the empty name ("_rels/.rels").
std::string RelationshipsPartOf(std::string_view part);

// The folder of a part with its trailing slash ("xl/"), empty at the root.
std::string_view FolderOf(std::string_view part);

// The part names of a package compare without regard to ASCII case.
std::string FoldCase(std::string_view name);

}  // namespace sheet
