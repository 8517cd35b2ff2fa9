// Helpers shared by the text-rule tests: readable UTF-8 in tables, UTF-16
// for the functions under test.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "system/TextCodec.h"

namespace sheet::testing {

inline std::u16string U16(std::string_view text) { return win::Utf8ToUtf16(text); }
inline std::string U8(std::u16string_view text) { return win::Utf16ToUtf8(text); }

// A value, a number format code and the text Excel shows for it.
struct FormatCase {
  double value;
  const char* code;
  const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
  return out << c.value << " in \"" << c.code << "\"";
}

}  // namespace sheet::testing
