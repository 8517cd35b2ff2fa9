// The encodings of text files as Windows programs tell them apart: by the
// byte-order mark at the start, and without one the system code page (UTF-8
// here).  Text editors, string lists and spreadsheet text imports read and
// write files this way.
#pragma once

#include <string>
#include <string_view>

namespace win {

enum class TextEncoding {
  Ansi,     // no byte-order mark: the system code page
  Utf8,     // EF BB BF
  Utf16LE,  // FF FE
  Utf16BE,  // FE FF
};

struct DecodedText {
  std::u16string text;
  TextEncoding encoding = TextEncoding::Ansi;
};

// The text without its byte-order mark.  Malformed input never fails (see
// TextCodec.h); an odd last byte of UTF-16 becomes U+FFFD.
DecodedText DecodeText(std::string_view bytes);
// The bytes of the text in the encoding, with its byte-order mark.
std::string EncodeText(std::u16string_view text, TextEncoding encoding);

}  // namespace win
