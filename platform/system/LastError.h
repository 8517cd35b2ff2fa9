// The calling thread's last system error, with Windows error codes.
#pragma once

#include "WinTypes.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD code);

// The Windows error code that stands for a POSIX errno value.
DWORD ErrorFromErrno(int errnoValue);

// Sets the last error from errno and answers it, for the failure paths of
// the functions that stand in for the Windows API.
DWORD SetLastErrorFromErrno();

}  // namespace win
