// A chart keeps a copy of the texts its series and categories take from
// cells (<strCache> beside the reference).  Excel brings the copies up to
// date when it saves; so does the application after writes, so that a
// replaced text does not stay behind in a chart.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "CellRange.h"

namespace sheet {

// The text a cell of a named sheet shows now, or nothing when the sheet is
// not one the application knows.
using CellTextOf = std::function<std::optional<std::u16string>(std::u16string_view sheet, CellPos pos)>;

// Makes the copies of a chart part's text references (a row or column of
// one sheet) agree with the cells; answers whether any changed.
bool RefreshChartTexts(pugi::xml_node chart, const CellTextOf& textOf);

}  // namespace sheet
