// The file format's escapes for characters that XML cannot carry: "_xHHHH_"
// stands for the UTF-16 unit HHHH, and a literal "_x" sequence is written
// with its underscore escaped ("_x005F_").
#pragma once

#include <string>
#include <string_view>

namespace sheet {

std::u16string DecodeEscapes(std::u16string_view text);
std::u16string EncodeEscapes(std::u16string_view text);

// A text node's value read into the model's UTF-16, and written back.
std::u16string FromXmlText(std::string_view utf8);
// The same appended to `out`.
void AppendXmlText(std::string_view utf8, std::u16string& out);
std::string ToXmlText(std::u16string_view text);
// The same appended to `out` as XML prints it in character data (see
// AppendPrintedText).
void AppendPrintedXmlText(std::string& out, std::u16string_view text);

// Whether a text needs xml:space="preserve" to keep its blanks.
bool NeedsSpacePreserved(std::u16string_view text);

}  // namespace sheet
