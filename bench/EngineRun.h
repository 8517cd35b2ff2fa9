// One run of the engine over workbook copies, as the plug-in's worker makes
// it: the table opened and checked, the spreadsheet started, every copy
// processed in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MSExcelFennick.h"

namespace bench {

// Answers what stopped the run (nullptr when every copy was replaced) and
// the replacements made.
inline const char* RunEngine(const std::string& table, const std::vector<std::string>& copies,
                             std::uint32_t searchWord, std::int64_t& replacements) {
  TMSExcelFennick engine(nullptr, false, "[N].[E]", searchWord, 0);
  if (!engine.OpenTable(table) || !engine.CheckTable() || !engine.StartExcel()) {
    return "the engine did not start";
  }
  replacements = 0;
  for (const std::string& copy : copies) {
    if (engine.ProcessFile(copy) != rcSuccess) return "a workbook was not replaced";
    replacements += engine.FReplaceCount;
  }
  return nullptr;
}

}  // namespace bench
