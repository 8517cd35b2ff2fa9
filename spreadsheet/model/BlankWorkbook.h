// The parts of a new, empty workbook, and the styles part that a workbook
// without one is given when it first needs one.
#pragma once

#include <string>

namespace sheet {

// A package with one empty worksheet named "Sheet1".
std::string BlankWorkbookPackage();
// A styles part with Excel's default font, fills, border and cell format.
std::string DefaultStylesXml(const std::string& mainNamespace);

}  // namespace sheet
