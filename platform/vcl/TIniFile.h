// An INI file read and written with the Windows profile-string rules:
//   - sections and keys are found without regard to case; the first key of
//     that name in a section of that name counts;
//   - a value loses the blanks around it and then one pair of matching
//     quotes (single or double) around it;
//   - a value is read through a buffer of 2048 bytes, so at most 2047 bytes
//     come back (cut at a character boundary, so the text stays valid);
//   - the default of a read loses its trailing blanks, as the buffer does;
//   - a write changes only the one line of its key, or adds one (after the
//     section's last key, or in a new section at the end), so other
//     sections, keys, comments and line order stay as they were; the file
//     is created on the first write.
//   - a file that opens with a UTF-16 byte-order mark (little- or
//     big-endian) is read and written in that encoding, any other file as
//     8-bit bytes; a new file is 8-bit.
// Every method opens and closes the file, so other programs see each write
// at once.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// A write that the system refuses: "Unable to write to <file>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue) const;
  // Raises EIniFileException when the file cannot be written, and also for
  // a name or value with a line break (or a key with "="), which the file
  // could not hold as one key.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  // The value by TryStrToInt (SysUtils.h), a leading "0x" or "0X" read as
  // hexadecimal; `defaultValue` when it is missing or no integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view ident,
                           std::int32_t defaultValue) const;
  void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);

  // ReadInteger with 1 or 0 as the default, true when not 0.
  bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view ident, bool value);

 private:
  std::string fileName_;
};

}  // namespace vcl
