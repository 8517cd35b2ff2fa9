#include "UnitSignature.h"

#include "UpperCase.h"

namespace sheet {

std::uint64_t UnitSignature(std::u16string_view text) {
  const char16_t* upper = UpperCaseTable();
  std::uint64_t signature = 0;
  for (const char16_t unit : text) signature |= SignatureBit(upper[unit]);
  return signature;
}

std::optional<std::uint64_t> AsciiSignature(std::string_view bytes) {
  const char16_t* upper = UpperCaseTable();
  std::uint64_t signature = 0;
  unsigned char seen = 0;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    seen = static_cast<unsigned char>(seen | byte);
    signature |= SignatureBit(upper[byte]);
  }
  if (seen >= 0x80) return std::nullopt;
  return signature;
}

}  // namespace sheet
