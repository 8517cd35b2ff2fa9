// A hash of texts keyed by a secret that each process draws for itself
// (SipHash-1-3), for tables indexed by texts that a file brings: without
// the key a file cannot choose texts that all fall into one bucket.
#pragma once

#include <cstdint>
#include <string_view>

namespace sheet {

std::uint64_t KeyedTextHash(std::u16string_view text);

}  // namespace sheet
