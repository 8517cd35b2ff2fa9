// How the spreadsheet application reports a failure: every failing member
// raises an automation error, with Excel's own code where Excel has one.
#pragma once

#include <string>

#include "automation/AutomationError.h"

namespace sheet {

// Excel's code for a member that failed ("application-defined or
// object-defined error", run-time error 1004).
inline constexpr ole::HRESULT kObjectError = ole::Hr(0x800A03ECu);
// An object whose workbook was closed or whose application quit.
inline constexpr ole::HRESULT kDisconnected = ole::Hr(0x80010108u);

inline constexpr const char* kErrorSource = "Spreadsheet";

[[noreturn]] void Fail(const std::string& message);
[[noreturn]] void Fail(ole::HRESULT code, const std::string& message);

}  // namespace sheet
