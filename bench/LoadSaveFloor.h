// The floor of a table run: each workbook opened through the spreadsheet
// application, one cell of its first sheet written (so that the sheet is
// written anew, as in a real run) and saved over its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ExcelModule.h"

namespace bench {

inline void OpenWriteOneCellSave(const std::vector<std::string>& books, bool writeOneCell = true) {
  TExcelObject documents;
  for (const std::string& book : books) {
    documents.OpenFile(book);
    if (writeOneCell) {
      documents.FWorkbook.Get("Worksheets").Get("Item", {std::int32_t{1}}).Get("Cells")
          .Get("Item", {std::int32_t{1}, std::int32_t{1}}).Put("FormulaR1C1", ole::Variant(u"x"));
    }
    documents.SaveCopyAndClose(book);
  }
}

}  // namespace bench
