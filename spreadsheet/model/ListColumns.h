// The column names of a list (an Excel table part), which Excel requires to
// be the texts of the list's header cells: a file in which they differ is
// one it repairs by dropping the list.
#pragma once

#include <functional>
#include <string>

#include <pugixml.hpp>

#include "CellRange.h"

namespace sheet {

// Names each column of `list` (a <table> element) after the text of its
// header cell, as Excel does when a header cell changes: an empty header
// gives "Column" and the column's number, and a name that an earlier column
// has (without regard to case) gets the first number that makes it unique.
// Answers whether a name changed.  A list without a header row keeps its
// names.
bool NameColumnsAfterHeaders(pugi::xml_node list, const std::function<std::u16string(CellPos)>& headerText);

}  // namespace sheet
