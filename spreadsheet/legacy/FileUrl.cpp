/*
 * Builds a file URL by copying unreserved bytes and slashes as they are and percent-escaping every
 * other byte.
 */
#include "FileUrl.h"

namespace sheet {

namespace {

bool IsUnreserved(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

}  // namespace

std::string FileUrlOf(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char ch : path) {
    const auto byte = static_cast<unsigned char>(ch);
    if (IsUnreserved(byte) || byte == '/') {
      url.push_back(ch);
    } else {
      url.push_back('%');
      // High nibble first, in uppercase hex: a space, byte 0x20, becomes %20 and byte 0xC3 becomes
      // %C3.
      url.push_back(kHex[byte >> 4]);
      url.push_back(kHex[byte & 0x0F]);
    }
  }
  return url;
}

}  // namespace sheet
