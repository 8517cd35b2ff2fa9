#include "UnitSignature.h"

#include "UpperCase.h"

namespace sheet {

std::uint64_t UnitSignature(std::u16string_view text) {
  const char16_t* upper = UpperCaseTable();
  std::uint64_t signature = 0;
  for (const char16_t unit : text) signature |= SignatureBit(upper[unit]);
  return signature;
}

}  // namespace sheet
