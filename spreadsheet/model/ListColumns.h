// Excel's rules for the names of a list's columns, which must be the texts
// of the list's header cells: a file in which they differ is one Excel
// repairs by dropping the list.  A name is text, unique in its list
// without regard to case, and never empty.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CellRange.h"
#include "ListIndex.h"

namespace sheet {

// The name a column takes when `text` is written into its header cell: an
// empty text gives "Column" and the column's number, and a name another
// column has gets the first number from 2 that makes it unique.
std::u16string UniqueColumnName(const List& list, std::size_t column, std::u16string_view text);

// The columns whose names differ from what their header cells say, with
// the names those give (the same rules, each column against the ones
// before it), for a list whose file left them apart.  None for a list
// without a header row.
std::vector<std::pair<std::size_t, std::u16string>> ColumnsNamedOtherwise(
    const List& list, const std::function<std::u16string(CellPos)>& headerText);

}  // namespace sheet
