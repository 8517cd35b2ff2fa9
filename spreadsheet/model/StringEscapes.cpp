#include "StringEscapes.h"

#include <algorithm>
#include <cstdint>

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
  const auto* __restrict in = reinterpret_cast<const unsigned char*>(bytes.data());
  char16_t* __restrict widened = out.data() + start;
  unsigned char seen = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    seen = static_cast<unsigned char>(seen | in[i]);
    widened[i] = in[i];
  }
  const bool underscore = bytes.find('_') != std::string_view::npos;
  if (seen < 0x80 && !underscore) return;
  std::u16string text = seen >= 0x80 ? win::Utf8ToUtf16(bytes) : out.substr(start);
  out.resize(start);
  if (underscore && text.find(u"_x") != std::u16string::npos) text = DecodeEscapes(text);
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
  char* const to = out.data() + at;
  bool itself = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    itself &= kPrintedAsItself.Holds(text[i]);
    to[i] = static_cast<char>(text[i]);
  }
  if (itself) return;
  out.resize(at);
  AppendPrintedText(out, ToXmlText(text));
}

// One pass over the text, which nearly always finds no reason.
bool NeedsSpacePreserved(std::u16string_view text) {
  if (text.empty()) return false;
  auto blank = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r'; };
  if (blank(text.front()) || blank(text.back())) return true;
  bool afterSpace = false;
  for (const char16_t ch : text) {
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
