// A shared library that is no plug-in: it lies in the host's folder under
// a plug-in's extension all the same.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t ForeignFunction() { return 7; }
