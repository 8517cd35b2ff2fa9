#include "UnitSignature.h"

#include <array>
#include <cstring>

#include "UpperCase.h"

namespace sheet {

std::uint64_t UnitSignature(std::u16string_view text) {
  const char16_t* upper = UpperCaseTable();
  std::uint64_t signature = 0;
  for (const char16_t unit : text) signature |= SignatureBit(upper[unit]);
  return signature;
}

namespace {

// The signature bit of each ASCII unit.
const std::array<std::uint64_t, 128>& AsciiBits() {
  static const std::array<std::uint64_t, 128> bits = [] {
    const char16_t* upper = UpperCaseTable();
    std::array<std::uint64_t, 128> made{};
    for (std::size_t unit = 0; unit < made.size(); ++unit) made[unit] = SignatureBit(upper[unit]);
    return made;
  }();
  return bits;
}

}  // namespace

// The first pass of a search signs nearly every cell's text so: the bytes
// are read eight at a time, their high bits gathered for the ASCII test.
std::optional<std::uint64_t> AsciiSignature(std::string_view bytes) {
  const std::uint64_t* const bits = AsciiBits().data();
  std::uint64_t signature = 0;
  std::uint64_t seen = 0;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    seen |= word;
    const auto bitAt = [&](int shift) { return bits[(word >> shift) & 0x7Fu]; };
    signature |= bitAt(0) | bitAt(8) | bitAt(16) | bitAt(24) | bitAt(32) | bitAt(40) | bitAt(48) | bitAt(56);
  }
  for (; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    seen |= byte;
    signature |= bits[byte & 0x7Fu];
  }
  if ((seen & 0x8080808080808080u) != 0) return std::nullopt;
  return signature;
}

}  // namespace sheet
