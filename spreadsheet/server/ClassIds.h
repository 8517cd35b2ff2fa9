// The classes this server registers, with Excel's own class ids, so that
// code looking up the installed version by class id finds them.
#pragma once

namespace sheet {

inline constexpr const char* kApplicationClassId = "{00024500-0000-0000-C000-000000000046}";
inline constexpr const char* kApplicationProgId = "Excel.Application";
inline constexpr const char* kApplicationVersionedProgId = "Excel.Application.16";

// Excel.Sheet.12, the class of an embedded workbook.
inline constexpr const char* kSheetClassId = "{00020830-0000-0000-C000-000000000046}";
inline constexpr const char* kSheetProgId = "Excel.sheet";
inline constexpr const char* kSheetVersionedProgId = "Excel.Sheet.12";

}  // namespace sheet
