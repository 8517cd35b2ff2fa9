// A string list's file: the lines of a text file as the component library
// reads and writes them.  Loading tells the encoding by the byte-order mark
// (none: the system code page) and splits at CR LF, LF or CR; saving writes
// the lines in the encoding they were loaded with, each ended by the line
// break the file used (LF for a file that had none).
#pragma once

#include <string>
#include <vector>

#include "system/TextEncoding.h"

namespace vcl {

struct TStrings {
  std::vector<std::u16string> lines;
  win::TextEncoding encoding = win::TextEncoding::Ansi;
  std::string lineBreak = "\n";

  // False, leaving the list alone, when the file cannot be read (the last
  // error says why).
  bool LoadFromFile(const std::string& fileName);
  // False when the file cannot be written; the last error says why.
  bool SaveToFile(const std::string& fileName) const;

  // The lines of a text, and the text of the lines, with the list's rules.
  void SetText(std::u16string_view text);
  std::u16string Text() const;
};

}  // namespace vcl
