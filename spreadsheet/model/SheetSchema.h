// The order the schema gives to the children of a worksheet; new elements
// are inserted where it puts them.
#pragma once

#include <string_view>

namespace sheet {

inline constexpr std::string_view kWorksheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData",
    "sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios", "autoFilter",
    "sortState", "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr",
    "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
    "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF",
    "drawingHF", "picture", "oleObjects", "controls", "webPublishItems", "tableParts",
    "extLst"};

inline constexpr std::string_view kSheetViewOrder[] = {
    "pane", "selection", "pivotSelection", "extLst"};

inline constexpr std::string_view kCellOrder[] = {"f", "v", "is", "extLst"};

}  // namespace sheet
