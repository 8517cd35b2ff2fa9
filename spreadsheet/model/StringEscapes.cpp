#include "StringEscapes.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "package/XmlDocument.h"
#include "system/TextCodec.h"

namespace sheet {

namespace {

constexpr std::size_t kEscapeLength = 7;  // _xHHHH_

int HexValue(char16_t ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  return -1;
}

// The unit an escape at `pos` stands for, or -1 when there is none.
int EscapeAt(std::u16string_view text, std::size_t pos) {
  if (pos + kEscapeLength > text.size() || text[pos] != u'_' || text[pos + 1] != u'x' ||
      text[pos + 6] != u'_') {
    return -1;
  }
  int value = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Characters that XML 1.0 cannot hold, or that a reader would change (a
// carriage return becomes a line feed).
bool MustEscape(std::u16string_view text, std::size_t i) {
  const char16_t ch = text[i];
  if (ch < 0x20) return ch != u'\t' && ch != u'\n';
  if (ch == 0xFFFE || ch == 0xFFFF) return true;
  if (IsHighSurrogate(ch)) return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(ch)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return false;
}

void AppendEscape(std::u16string& out, char16_t ch) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  out += u"_x";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(ch >> shift) & 0xF]);
  out.push_back(u'_');
}

// Nearly every text is ASCII without control characters and underscores,
// which is its own UTF-8 and escapes nothing.
bool IsPlainAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch >= 0x20 && ch < 0x80 && ch != u'_'; });
}

// By bit, the units below 0x80 of the same kind that are not XML's markup
// either, which XML prints as they are.
struct PrintedAsItself {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  constexpr PrintedAsItself() {
    for (char16_t ch = 0x20; ch < 0x80; ++ch) {
      if (ch == u'_' || ch == u'&' || ch == u'<' || ch == u'>') continue;
      (ch < 64 ? low : high) |= std::uint64_t{1} << (ch % 64);
    }
  }
  constexpr bool Holds(char16_t ch) const {
    return ch < 0x80 && (((ch < 64 ? low : high) >> (ch % 64)) & 1) != 0;
  }
};
constexpr PrintedAsItself kPrintedAsItself;

// Nearly every cell's text is ASCII that needs nothing but widening or
// narrowing; the two loops below do that sixteen units a step where the
// processor offers it, and tell at the end whether the text was one of
// those.

// Widens `n` bytes into `to`.
struct Widened {
  bool high;        // a byte at or above 0x80: the text is more than ASCII
  bool underscore;  // an underscore, which may begin an escape
};

Widened WidenBytes(const unsigned char* in, std::size_t n, char16_t* to) {
  std::size_t i = 0;
  Widened widened{false, false};
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i underscores = _mm_set1_epi8('_');
  __m128i seen = zero;
  __m128i found = zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    seen = _mm_or_si128(seen, bytes);
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, underscores));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
  widened.high = _mm_movemask_epi8(seen) != 0;
  widened.underscore = _mm_movemask_epi8(found) != 0;
#endif
  unsigned char rest = 0;
  for (; i < n; ++i) {
    rest = static_cast<unsigned char>(rest | in[i]);
    widened.underscore = widened.underscore || in[i] == '_';
    to[i] = in[i];
  }
  widened.high = widened.high || rest >= 0x80;
  return widened;
}

#if defined(__SSE2__)
// Lanes of 0xFFFF where a unit is not one that XML prints as itself.
__m128i NotPrintedAsItself(__m128i units) {
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                        _mm_setzero_si128());
  // Compared as signed units, which the ASCII test has made safe.
  const __m128i printable = _mm_and_si128(ascii, _mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F)));
  __m128i markup = _mm_cmpeq_epi16(units, _mm_set1_epi16('_'));
  markup = _mm_or_si128(markup, _mm_cmpeq_epi16(units, _mm_set1_epi16('&')));
  markup = _mm_or_si128(markup, _mm_cmpeq_epi16(units, _mm_set1_epi16('<')));
  markup = _mm_or_si128(markup, _mm_cmpeq_epi16(units, _mm_set1_epi16('>')));
  return _mm_or_si128(markup, _mm_xor_si128(printable, _mm_set1_epi16(-1)));
}
#endif

// Narrows `n` units into `to`; true when every unit is one that XML
// prints as itself (what `to` holds otherwise is not the text).
bool NarrowPrinted(const char16_t* in, std::size_t n, char* to) {
  std::size_t i = 0;
  bool itself = true;
#if defined(__SSE2__)
  __m128i unprinted = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    unprinted = _mm_or_si128(unprinted, _mm_or_si128(NotPrintedAsItself(low), NotPrintedAsItself(high)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
  }
  itself = _mm_movemask_epi8(unprinted) == 0;
#endif
  for (; i < n; ++i) {
    itself = itself && kPrintedAsItself.Holds(in[i]);
    to[i] = static_cast<char>(in[i]);
  }
  return itself;
}

void AppendNarrowed(std::string& out, std::u16string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                 [](char16_t ch) { return static_cast<char>(ch); });
}

}  // namespace

std::u16string DecodeEscapes(std::u16string_view text) {
  if (text.find(u"_x") == std::u16string_view::npos) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const int unit = EscapeAt(text, i);
    if (unit >= 0) {
      out.push_back(static_cast<char16_t>(unit));
      i += kEscapeLength;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::u16string EncodeEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (MustEscape(text, i) || (text[i] == u'_' && EscapeAt(text, i) >= 0)) {
      AppendEscape(out, text[i]);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Nearly every text of a workbook is ASCII, which widens byte by byte, and
// holds no escape, so that it is handed on as read, in its place: a
// search's first pass reads every cell's text into its store.  The bytes
// are widened in the pass that tells whether they are ASCII, over pointers
// the compiler may take as apart.
void AppendXmlText(std::string_view bytes, std::u16string& out) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  const Widened widened =
      WidenBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data() + start);
  if (!widened.high && !widened.underscore) return;
  std::u16string text = widened.high ? win::Utf8ToUtf16(bytes) : out.substr(start);
  out.resize(start);
  if (widened.underscore && text.find(u"_x") != std::u16string::npos) text = DecodeEscapes(text);
  out += text;
}

std::u16string FromXmlText(std::string_view bytes) {
  std::u16string text;
  AppendXmlText(bytes, text);
  return text;
}

// A text without control characters, underscores and surrogates has
// nothing to escape.
std::string ToXmlText(std::u16string_view text) {
  std::string out;
  if (IsPlainAscii(text)) {
    AppendNarrowed(out, text);
    return out;
  }
  const bool plain = std::none_of(text.begin(), text.end(), [](char16_t ch) {
    return ch < 0x20 || ch == u'_' || (ch >= 0xD800 && ch <= 0xDFFF) || ch >= 0xFFFE;
  });
  return win::Utf16ToUtf8(plain ? text : std::u16string_view(EncodeEscapes(text)));
}

// Narrowed in the pass that checks each unit: a text that turns out to
// need more is taken back and converted whole.
void AppendPrintedXmlText(std::string& out, std::u16string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  if (NarrowPrinted(text.data(), text.size(), out.data() + at)) return;
  out.resize(at);
  AppendPrintedText(out, ToXmlText(text));
}

// One pass over the text, which nearly always finds no reason: eight
// units a step where the processor offers it, each with the unit after it
// for two blanks in a row.
bool NeedsSpacePreserved(std::u16string_view text) {
  if (text.empty()) return false;
  auto blank = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r'; };
  if (blank(text.front()) || blank(text.back())) return true;
  std::size_t i = 0;
#if defined(__SSE2__)
  const auto lanesOf = [](char16_t ch) { return _mm_set1_epi16(static_cast<short>(ch)); };
  for (; i + 9 <= text.size(); i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
    __m128i reason = _mm_and_si128(_mm_cmpeq_epi16(units, lanesOf(u' ')), _mm_cmpeq_epi16(next, lanesOf(u' ')));
    reason = _mm_or_si128(reason, _mm_cmpeq_epi16(units, lanesOf(u'\t')));
    reason = _mm_or_si128(reason, _mm_cmpeq_epi16(units, lanesOf(u'\n')));
    reason = _mm_or_si128(reason, _mm_cmpeq_epi16(units, lanesOf(u'\r')));
    if (_mm_movemask_epi8(reason) != 0) return true;
  }
#endif
  bool afterSpace = i > 0 && text[i - 1] == u' ';
  for (; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch > u' ') {
      afterSpace = false;
    } else if (ch == u' ') {
      if (afterSpace) return true;
      afterSpace = true;
    } else if (ch == u'\t' || ch == u'\n' || ch == u'\r') {
      return true;
    } else {
      afterSpace = false;
    }
  }
  return false;
}

}  // namespace sheet
