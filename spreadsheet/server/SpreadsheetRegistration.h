// Installing the spreadsheet application is registering its two classes,
// "Excel.Application" and "Excel.sheet", in the class registry, served by
// the server library; removing the registration is how a machine says that
// the spreadsheet application is not installed.
#pragma once

#include <string>

#include "automation/AutomationError.h"

namespace sheet {

// The server library beside the running program (the build and the install
// put both in one folder).
std::string ServerLibraryBesideProgram();

// S_OK, or the class registry's refusal (E_INVALIDARG for a path that is not
// absolute, E_ACCESSDENIED for a store that may not be written, ...).
ole::HRESULT RegisterSpreadsheetServer(const std::string& libraryPath);
ole::HRESULT UnregisterSpreadsheetServer();

}  // namespace sheet
