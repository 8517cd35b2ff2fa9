/*
 * Converts doubles to and from the file's text with to_chars and from_chars, which never consult
 * the process's locale.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace sheet {

std::string NumberText(double value) {
  char buffer[32];
  // Without a format to_chars writes the shortest text that reads back as the same double, which
  // fits in the 32-character buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// " +1.5 " gives 1.5; "1.5x" fails because parsing stops before the end; an empty text fails;
// "inf" and "nan" parse but are refused as not finite.
std::optional<double> ParseNumberText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars does not accept a leading "+", so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace sheet
