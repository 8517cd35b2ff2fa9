/*
 * Turns file bytes into UTF-16 text and back, choosing the encoding by a leading byte-order mark.
 * DecodeText reports the encoding it found, and EncodeText writes the same mark again, so text
 * decoded and then encoded with the reported encoding keeps its mark. Bytes without a mark are
 * read as UTF-8 and reported as Ansi.
 */
#include "TextEncoding.h"

#include "TextCodec.h"

namespace win {

namespace {

constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF", 3};
constexpr std::string_view kUtf16LEMark{"\xFF\xFE", 2};
constexpr std::string_view kUtf16BEMark{"\xFE\xFF", 2};

// The units are not checked, so lone surrogates pass through. An odd last byte becomes U+FFFD: the
// little-endian bytes 41 00 42 give "A" followed by U+FFFD.
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

std::string BytesFromUtf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
  // The UTF-8 mark is tested first; FF FE and FE FF cannot both match.
  if (bytes.starts_with(kUtf8Mark)) return {Utf8ToUtf16(bytes.substr(kUtf8Mark.size())), TextEncoding::Utf8};
  if (bytes.starts_with(kUtf16LEMark)) {
    return {Utf16FromBytes(bytes.substr(kUtf16LEMark.size()), false), TextEncoding::Utf16LE};
  }
  if (bytes.starts_with(kUtf16BEMark)) {
    return {Utf16FromBytes(bytes.substr(kUtf16BEMark.size()), true), TextEncoding::Utf16BE};
  }
  // Without a mark the bytes are taken as UTF-8, and malformed bytes become U+FFFD.
  return {Utf8ToUtf16(bytes), TextEncoding::Ansi};
}

std::string EncodeText(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi:
      return Utf16ToUtf8(text);
    case TextEncoding::Utf8:
      return std::string(kUtf8Mark) + Utf16ToUtf8(text);
    case TextEncoding::Utf16LE:
      return std::string(kUtf16LEMark) + BytesFromUtf16(text, false);
    case TextEncoding::Utf16BE:
      return std::string(kUtf16BEMark) + BytesFromUtf16(text, true);
  }
  // Reached only for a value outside the enumerators.
  return Utf16ToUtf8(text);
}

}  // namespace win
