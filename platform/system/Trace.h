// A trace of the errors that the system catches and drops by design (a
// view that could not be restored, settings that could not be written), so
// that a developer can see why a sheet went unchanged.  Silent unless the
// environment holds FENNICK_TRACE=1 when the first trace is asked for.
#pragma once

#include <string_view>

namespace win {

// One line "fennick: <where>: <what>" on standard error.  Never throws, so
// that destructors and catch blocks may call it.
void TraceDroppedError(std::string_view where, std::string_view what) noexcept;

// The same from inside a catch block, with what the exception being
// handled says ("unknown error" for one that is no std::exception).
void TraceDroppedError(std::string_view where) noexcept;

}  // namespace win
