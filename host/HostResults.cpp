/*
 * Turns a file's state and flags into words. StateWords feeds both the window's result column and
 * ResultLine, and ResultLine adds the sizes, matches and plug-in status for a file whose result
 * came.
 */
#include "HostResults.h"

#include <cstdio>

namespace host {

namespace {

std::string Hex(std::uint32_t flags) {
  char text[16];
  // The format gives at least two hex digits: 0x52 prints "0x52" and 0x7 prints "0x07". Sixteen
  // bytes hold any 32-bit value.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(flags));
  return text;
}

std::string Number(std::int64_t value) { return value < 0 ? "?" : std::to_string(value); }

std::string Matches(const HostFile& file) {
  if (!file.matches) return "matches not shown by the plug-in";
  return std::to_string(*file.matches) + (*file.matches == 1 ? " match" : " matches");
}

}  // namespace

std::string ResultWords(std::uint32_t flags) {
  // Only these four whole values have words. Any other value, such as 0x53, reads "unknown
  // result".
  switch (flags) {
    case 0x52: return "successful";
    case 0xD2: return "unchanged or not supported";
    case 0x12: return "protected from changes";
    case 0x82: return "failed";
    default: return "unknown result";
  }
}

std::string StateWords(const HostFile& file) {
  switch (file.state) {
    case FileState::Listed: return "";
    case FileState::Waiting: return "waiting";
    case FileState::InWork: return "in work";
    case FileState::Done: return ResultWords(file.flags);
    case FileState::PassedOver: return file.folder ? "skipped (folder)" : "passed over, no result";
    case FileState::NoResult: return "no result";
  }
  return "";
}

std::string ResultLine(const HostFile& file) {
  std::string line = file.path + ": " + StateWords(file);
  if (file.state != FileState::Done) return line;
  line += " (flags " + Hex(file.flags) + "), size " + Number(file.sizeBefore) + " -> ";
  // For flags 0x82 the size bit 0x10 is clear, so the line reads "size 1200 -> ? bytes".
  line += (file.flags & kFlagSizeReported) != 0 ? Number(file.newSize) : "?";
  line += " bytes, " + Matches(file);
  if (!file.shownStatus.empty()) line += ", plug-in status \"" + file.shownStatus + "\"";
  return line;
}

}  // namespace host
