#include "Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace win {

namespace {

// Read once: a trace is for a whole run, and getenv is not safe against a
// concurrent setenv.
bool TraceEnabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("FENNICK_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

std::string WhatOfCurrentException() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return "no error";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void TraceDroppedError(std::string_view where, std::string_view what) noexcept {
  if (!TraceEnabled()) return;
  try {
    // One write per line, so lines of several threads do not interleave.
    std::string line = "fennick: ";
    line.append(where).append(": ").append(what).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    // Out of memory for the line: a trace must not add a failure.
  }
}

void TraceDroppedError(std::string_view where) noexcept {
  if (!TraceEnabled()) return;
  try {
    TraceDroppedError(where, WhatOfCurrentException());
  } catch (...) {
    // As above.
  }
}

}  // namespace win
