// Which units a text holds, by their upper case, folded into 64 bits.  A
// pattern matches a text (with or without regard to case) only when the
// text has a unit of every upper case the pattern's literal units have, so
// a text that lacks a bit of the pattern's signature is passed over without
// being read.
#pragma once

#include <cstdint>
#include <string_view>

namespace sheet {

inline std::uint64_t SignatureBit(char16_t upper) { return std::uint64_t{1} << (upper & 63u); }

std::uint64_t UnitSignature(std::u16string_view text);

}  // namespace sheet
