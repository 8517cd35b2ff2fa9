#include "KeyedTextHash.h"

#include <array>
#include <bit>
#include <cstring>
#include <random>

namespace sheet {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void Absorb(std::uint64_t word) {
    v3 ^= word;
    Round();
    v0 ^= word;
  }
};

std::array<std::uint64_t, 2> DrawKey() {
  std::random_device random;
  std::array<std::uint64_t, 2> key{};
  for (std::uint64_t& half : key) half = (std::uint64_t{random()} << 32) ^ random();
  return key;
}

const std::array<std::uint64_t, 2>& ProcessKey() {
  static const std::array<std::uint64_t, 2> key = DrawKey();
  return key;
}

// Four units from `at`, the first in the low bits: on a little-endian
// machine, their bytes as they lie.
std::uint64_t WordAt(std::u16string_view text, std::size_t at) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, text.data() + at, sizeof word);
  } else {
    for (std::size_t i = 0; i < 4; ++i) word |= std::uint64_t{text[at + i]} << (16 * i);
  }
  return word;
}

}  // namespace

// Four units make a 64-bit word, the first unit in the low bits; the last
// word carries the length in bytes in its top byte, as SipHash does.
std::uint64_t KeyedTextHash(std::u16string_view text) {
  const auto& [k0, k1] = ProcessKey();
  SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                 k1 ^ 0x7465646279746573ULL};
  std::size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) state.Absorb(WordAt(text, at));
  std::uint64_t last = static_cast<std::uint64_t>(text.size() * 2) << 56;
  for (std::size_t i = 0; at + i < text.size(); ++i) last |= std::uint64_t{text[at + i]} << (16 * i);
  state.Absorb(last);
  state.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) state.Round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace sheet
