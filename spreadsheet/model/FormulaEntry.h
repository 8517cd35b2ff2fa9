// What Excel checks when a formula is entered into a cell: that it reads
// (text/FormulaReader), and that the sheets and the lists with their
// columns that it names are there.  An unknown name or function is no
// fault; the cell shows #NAME? for it.
#pragma once

#include <string_view>

#include "CellRange.h"

namespace sheet {

class Workbook;
class Worksheet;

// `formula` is A1 style with its "="; `property` the member that writes it
// ("Formula", "FormulaR1C1"), for the message.  Raises the automation error
// Excel gives for a formula it refuses.
void CheckFormulaEntry(Workbook& workbook, const Worksheet& worksheet, CellPos pos, std::u16string_view formula,
                       std::string_view property);

}  // namespace sheet
