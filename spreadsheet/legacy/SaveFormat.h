// The format a save writes, decided by the target's name and the format
// the workbook has now:
//   .xlsx .xlsm .xltx .xltm   an Office Open XML package, always: the name
//                             promises one, and a legacy workbook loses
//                             nothing on the way up;
//   .xls .xlt                 a legacy binary workbook, unless the workbook
//                             is a package read from a file (an .xls that
//                             holds a package stays one: turning it into
//                             the binary format would cut it to 65 536 rows
//                             and 256 columns and drop what the format
//                             cannot hold), so a new workbook named .xls is
//                             one that every program opens by its name;
//   any other name            the workbook's own format (a package for a
//                             new one), as Excel's SaveCopyAs keeps it.
#pragma once

#include <optional>
#include <string_view>

#include "package/FileFormat.h"

namespace sheet {

// `own` is the format of the file the workbook was read from or last saved
// as itself, none for a new workbook; the answer is ZipPackage or
// LegacyBinary.
FileFormat FormatForSave(std::string_view target, std::optional<FileFormat> own);

}  // namespace sheet
