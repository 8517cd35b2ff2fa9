// Conversions between the system code page (UTF-8 here) and wide strings
// (UTF-16), and the simple one-to-one case mapping that both sides use.
#pragma once

#include <string>
#include <string_view>

namespace win {

// Malformed input never fails: an invalid byte or a lone surrogate becomes
// U+FFFD, so every text survives a round trip that it can survive at all.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Whether any unit of the text is a surrogate (paired or not): a text
// without one comes back from both conversions as it went.
bool HasSurrogate(std::u16string_view text);

// Simple one-to-one Unicode case mapping of one UTF-16 unit (a character
// without a mapping, or a surrogate, stays as it is).
char16_t CharUpper(char16_t ch);
char16_t CharLower(char16_t ch);
// The same for a whole code point.
char32_t CharUpper(char32_t ch);
char32_t CharLower(char32_t ch);

// The 8-bit case mapping of the system code page: every character of a
// UTF-8 text mapped on its own with the mapping above.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Decoding and encoding of single code points of a UTF-8 text.
// DecodeUtf8 reads the character at `pos`, moves `pos` past it and answers
// U+FFFD for a malformed sequence (moving past one byte).
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace win
