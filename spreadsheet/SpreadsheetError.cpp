/*
 * Both overloads throw an automation error with this library's source; the short one uses
 * kObjectError.
 */
#include "SpreadsheetError.h"

namespace sheet {

void Fail(const std::string& message) { Fail(kObjectError, message); }

void Fail(ole::HRESULT code, const std::string& message) {
  throw ole::AutomationError(code, message, kErrorSource);
}

}  // namespace sheet
