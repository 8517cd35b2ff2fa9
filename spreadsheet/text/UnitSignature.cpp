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

// The signature bit of each byte: an ASCII unit's, and none for the others,
// which the ASCII test turns down.  Indexed by the whole byte, so that each
// costs one load beside its bit.
const std::array<std::uint64_t, 256>& ByteBits() {
  static const std::array<std::uint64_t, 256> bits = [] {
    const char16_t* upper = UpperCaseTable();
    std::array<std::uint64_t, 256> made{};
    for (std::size_t unit = 0; unit < 128; ++unit) made[unit] = SignatureBit(upper[unit]);
    return made;
  }();
  return bits;
}

}  // namespace

// The first pass of a search signs nearly every cell's text so: the bytes
// are read eight at a time for the ASCII test, which gathers their high
// bits, and each looks up its bit.
std::optional<std::uint64_t> AsciiSignature(std::string_view bytes) {
  const std::uint64_t* const bits = ByteBits().data();
  const auto* const units = reinterpret_cast<const unsigned char*>(bytes.data());
  std::uint64_t signature = 0;
  std::uint64_t seen = 0;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, units + at, sizeof word);
    seen |= word;
    const unsigned char* const b = units + at;
    signature |= bits[b[0]] | bits[b[1]] | bits[b[2]] | bits[b[3]] | bits[b[4]] | bits[b[5]] | bits[b[6]] | bits[b[7]];
  }
  for (; at < bytes.size(); ++at) {
    seen |= units[at];
    signature |= bits[units[at]];
  }
  if ((seen & 0x8080808080808080u) != 0) return std::nullopt;
  return signature;
}

}  // namespace sheet
