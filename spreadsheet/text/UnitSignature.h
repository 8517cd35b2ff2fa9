// Which units a text holds, by their upper case, folded into 64 bits.  A
// pattern matches a text (with or without regard to case) only when the
// text has a unit of every upper case the pattern's literal units have, so
// a text that lacks a bit of the pattern's signature is passed over without
// being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sheet {

inline std::uint64_t SignatureBit(char16_t upper) { return std::uint64_t{1} << (upper & 63u); }

std::uint64_t UnitSignature(std::u16string_view text);
// The UnitSignature of the text that `bytes` widen to unit by unit, when
// every byte is ASCII; nothing otherwise.
std::optional<std::uint64_t> AsciiSignature(std::string_view bytes);

// A text's signature and its length in units, had without the text, and
// the bytes the text widens to unit by unit when they were at hand.
struct SignedText {
  std::uint64_t signature;
  std::size_t units;
  std::string_view ascii{};
};

// The first of signatures[from, to) that holds every bit of `need`, or
// `to`.  Nearly every signature a search meets lacks a bit, so they are
// tested four at a time, with one branch for the four.
inline std::size_t FirstHolding(const std::uint64_t* signatures, std::size_t from, std::size_t to,
                                std::uint64_t need) {
  const auto holds = [need](std::uint64_t signature) { return (signature & need) == need; };
  std::size_t at = from;
  while (at + 4 <= to && !(holds(signatures[at]) | holds(signatures[at + 1]) |
                           holds(signatures[at + 2]) | holds(signatures[at + 3]))) {
    at += 4;
  }
  while (at < to && !holds(signatures[at])) ++at;
  return at;
}

}  // namespace sheet
