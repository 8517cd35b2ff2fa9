/*
 * Picks the format a save writes from the target's extension and the workbook's current format.
 * ExtensionOf lowers the extension, IsOneOf matches it against a fixed list, and FormatForSave
 * makes the choice.
 */
#include "SaveFormat.h"

#include <array>
#include <string>

namespace sheet {

namespace {

// The extension of the file name in lower case, without its dot.
std::string ExtensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is searched only after the last slash, so "dir.v2/Book.XLS" gives "xls", while
  // "dir.v2/README" gives an empty extension that matches no list.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  for (char& ch : extension) {
    // Only ASCII letters are lowered, whatever the locale.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return extension;
}

template <std::size_t N>
bool IsOneOf(const std::string& extension, const std::array<std::string_view, N>& names) {
  for (const std::string_view name : names) {
    if (extension == name) return true;
  }
  return false;
}

}  // namespace

FileFormat FormatForSave(std::string_view target, std::optional<FileFormat> own) {
  static constexpr std::array<std::string_view, 4> kPackageNames{"xlsx", "xlsm", "xltx", "xltm"};
  static constexpr std::array<std::string_view, 2> kLegacyNames{"xls", "xlt"};
  const std::string extension = ExtensionOf(target);
  if (IsOneOf(extension, kPackageNames)) return FileFormat::ZipPackage;
  if (IsOneOf(extension, kLegacyNames)) {
    // An empty `own` compares unequal to ZipPackage, so a new workbook saved as .xls becomes
    // LegacyBinary.
    return own == FileFormat::ZipPackage ? FileFormat::ZipPackage : FileFormat::LegacyBinary;
  }
  // For any other name, an empty `own` compares unequal to LegacyBinary, so a new workbook becomes
  // a package.
  return own == FileFormat::LegacyBinary ? FileFormat::LegacyBinary : FileFormat::ZipPackage;
}

}  // namespace sheet
