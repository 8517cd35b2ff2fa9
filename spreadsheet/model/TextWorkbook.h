// A text file opened as a workbook, as Excel opens a tab-delimited text: a
// new workbook whose one sheet holds a row a line and a cell a field (see
// text/TabDelimited.h), in UTF-8 or UTF-16 by its byte-order mark (without
// one, the system code page).  A field that is a number in the file's plain
// notation ("12", "-3.5", "1E3", blanks around it allowed) becomes that
// number; every other field stays text as it stands, "=..." and "TRUE"
// too, since there is no calculation to give a formula a value.  Every
// cell keeps the default format.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace sheet {

class Workbook;

// Whether the application reads the file as text: its name ends in ".txt",
// in any case.
bool IsTextFileName(std::string_view path);

// Raises an automation error for a text larger than 32 MB, for text beyond
// the sheet's rows or columns (also empty lines and fields: the sheet could
// not hold the text as it stands), or a field longer than a cell holds.
std::unique_ptr<Workbook> WorkbookFromText(std::string_view bytes);

}  // namespace sheet
