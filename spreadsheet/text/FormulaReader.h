// Reads a formula as Excel reads one that is entered: the grammar of its
// operators, parentheses, argument lists, strings, arrays, references and
// names, and the limits Excel sets (64 levels of nested functions, 255
// arguments, 255 characters in a text).  What it cannot decide alone, the
// sheets and the lists the formula names, it hands back for the workbook
// to resolve.  Names and functions that are unknown are no fault: Excel
// takes them and shows #NAME?.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "StructuredReference.h"

namespace sheet {

struct FormulaReading {
  bool ok = true;
  std::string problem;  // why the formula is refused
  std::size_t at = 0;   // where in the formula
  // What must exist in the workbook: sheets named before "!" (other
  // workbooks' excepted) and structured references.
  std::vector<std::u16string> sheets;
  std::vector<StructuredReference> structuredReferences;
};

// `formula` is A1 style with its leading "=".
FormulaReading ReadFormula(std::u16string_view formula);

inline constexpr int kMaxNestedFunctions = 64;
inline constexpr int kMaxFunctionArguments = 255;
inline constexpr std::size_t kMaxFormulaTextConstant = 255;

}  // namespace sheet
