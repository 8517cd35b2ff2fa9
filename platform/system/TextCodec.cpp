/*
 * Converts between UTF-8 and UTF-16 by hand and maps case one code point at a time. DecodeUtf8
 * reads one code point and answers U+FFFD for a malformed sequence, moving past only one byte;
 * AppendUtf8 and AppendUtf16 encode. Case mapping goes through QChar and falls back to small
 * tables for characters Qt leaves unchanged. MapUtf8 applies such a mapping to each character of a
 * UTF-8 text and copies malformed bytes through as they are.
 */
#include "TextCodec.h"

#include <QChar>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Needs ch at most 0x10FFFF. U+1F600 becomes 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D
// and the low unit 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t ch) {
  if (ch >= 0x10000) {
    ch -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(ch));
  }
}

template <typename Map>
std::string MapUtf8(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // The mapped value is cast back to one byte, so the mapping of an ASCII character is taken to
    // stay in ASCII.
    if (byte < 0x80) {  // the common case, without decoding
      out.push_back(static_cast<char>(map(static_cast<char32_t>(byte))));
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    const char32_t ch = DecodeUtf8(text, pos);
    // U+FFFD comes back both for a malformed byte and for a real encoded U+FFFD (EF BF BD). Only
    // the first case is copied raw, one byte at a time, so a stray 0xFF stays 0xFF instead of
    // growing to three bytes.
    if (ch == kReplacement && !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) {
      out.append(text.substr(start, pos - start));  // keep bytes that are no character
    } else {
      AppendUtf8(out, map(ch));
    }
  }
  return out;
}

// Qt leaves a character unchanged when its full case mapping is more than
// one character, even where Unicode gives it a simple one-to-one mapping
// as well: the capital I with a dot lowers to "i", and the Greek small
// letters with a subscript iota raise to their capitals with it.
char32_t SimpleUpperHiddenByQt(char32_t ch) {
  // The Greek letters with a subscript iota move by 8 to their capitals (U+1F80 to U+1F88), and
  // the three single ones move by 9 (U+1FB3 to U+1FBC).
  if ((ch >= 0x1F80 && ch <= 0x1F87) || (ch >= 0x1F90 && ch <= 0x1F97) ||
      (ch >= 0x1FA0 && ch <= 0x1FA7)) {
    return ch + 8;
  }
  if (ch == 0x1FB3 || ch == 0x1FC3 || ch == 0x1FF3) return ch + 9;
  return ch;
}

char32_t SimpleLowerHiddenByQt(char32_t ch) { return ch == 0x0130 ? U'i' : ch; }

}  // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  // Needs pos < text.size(); the callers check this before each call.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2; ch = lead & 0x1F; minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3; ch = lead & 0x0F; minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4; ch = lead & 0x07; minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // The sequence would run past the end of the text.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) {
      ++pos;
      return kReplacement;
    }
    ch = (ch << 6) | (byte & 0x3F);
  }
  // Rejects overlong forms, such as C0 80 decoding to 0, which is below the minimum of 0x80. It
  // also rejects values above U+10FFFF and encoded surrogates (ED A0 80).
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  // Every failure above moves pos by one byte only, so a valid lead byte inside a broken sequence
  // is decoded on the next call.
  pos += length;
  return ch;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // A value that no UTF-8 may carry is written as U+FFFD's three bytes.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out.push_back(byte);
      ++pos;
    } else {
      AppendUtf16(out, DecodeUtf8(text, pos));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a valid pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      AppendUtf8(out, ch);
      ++i;
    } else {
      AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

// Asked of every text a run takes from a cell: eight units a step where
// the processor offers it.
bool HasSurrogate(std::u16string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Masking with 0xF800 keeps a unit's top five bits, which equal 0xD800 exactly for 0xD800 to
  // 0xDFFF. A non-zero byte mask means some lane matched.
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; i + 8 <= text.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, surrogateBits), surrogate)) != 0) return true;
  }
#endif
  // Checks the units left after the last full block of eight, or every unit when SSE2 is absent.
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; });
}

char16_t CharUpper(char16_t ch) {
  // A surrogate unit is half of a character and is returned unmapped.
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  return static_cast<char16_t>(CharUpper(static_cast<char32_t>(ch)));
}

char16_t CharLower(char16_t ch) {
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  return static_cast<char16_t>(CharLower(static_cast<char32_t>(ch)));
}

char32_t CharUpper(char32_t ch) {
  const char32_t mapped = QChar::toUpper(ch);
  // The tables are consulted only when Qt leaves the character unchanged.
  return mapped == ch ? SimpleUpperHiddenByQt(ch) : mapped;
}

char32_t CharLower(char32_t ch) {
  const char32_t mapped = QChar::toLower(ch);
  return mapped == ch ? SimpleLowerHiddenByQt(ch) : mapped;
}

std::string AnsiUpperCase(std::string_view text) {
  return MapUtf8(text, [](char32_t ch) { return CharUpper(ch); });
}

std::string AnsiLowerCase(std::string_view text) {
  return MapUtf8(text, [](char32_t ch) { return CharLower(ch); });
}

}  // namespace win
