// The other process of the trace tests: drops two errors, one given by text
// and one from inside a catch block, and one that is no std::exception.
#include <stdexcept>

#include "system/Trace.h"

int main() {
  win::TraceDroppedError("probe", "given text");
  try {
    throw std::runtime_error("thrown text");
  } catch (const std::exception&) {
    win::TraceDroppedError("probe catch");
  }
  try {
    throw 7;
  } catch (...) {
    win::TraceDroppedError("probe other");
  }
  return 0;
}
