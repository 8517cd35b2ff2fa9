// Names for parameterised cases, made from their descriptions.
#pragma once

#include <string>
#include <string_view>

inline std::string TestCaseName(std::string_view what) {
  std::string name;
  for (const char ch : what) {
    const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    name += keep ? ch : '_';
  }
  return name;
}
