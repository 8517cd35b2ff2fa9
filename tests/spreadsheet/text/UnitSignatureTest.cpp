// A text's signature read from its bytes: the signature of the text they
// widen to, of any length and case, and nothing once any byte, wherever it
// lies, is not ASCII.
#include "UnitSignature.h"

#include <gtest/gtest.h>

#include <string>

namespace sheet {
namespace {

std::u16string Widened(const std::string& bytes) {
  std::u16string text;
  for (const char ch : bytes) text.push_back(static_cast<unsigned char>(ch));
  return text;
}

TEST(UnitSignatureTest, AsciiBytesAreSignedAsTheirText) {
  for (const char* bytes : {"", "a", "Lorem", "lorem ipsum", "LOREM IPSUM dolor 042", "term042 amet", "~*?_[]{}\x7f\t",
                            "0123456789abcdefghijklmnopqrstuvwxyz"}) {
    const std::string text(bytes);
    ASSERT_TRUE(AsciiSignature(text).has_value()) << text;
    EXPECT_EQ(*AsciiSignature(text), UnitSignature(Widened(text))) << text;
  }
}

TEST(UnitSignatureTest, ABeyondAsciiAnywhereGivesNothing) {
  for (const std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u}) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string bytes(length, 'a');
      bytes[at] = '\xC3';
      EXPECT_FALSE(AsciiSignature(bytes).has_value()) << length << " bytes, at " << at;
    }
  }
}

}  // namespace
}  // namespace sheet
