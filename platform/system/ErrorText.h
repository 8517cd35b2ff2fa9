// Short English texts for the Windows error codes that this system meets,
// for messages that show the user what went wrong.
#pragma once

#include <string>

#include "WinTypes.h"

namespace win {

// The text for `code`, one sentence without a line break; "Unknown error "
// followed by the number for a code without a text of its own.
std::string SysErrorMessage(DWORD code);

}  // namespace win
