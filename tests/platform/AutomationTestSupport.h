// Helpers of the tests of the automation layer.
#pragma once

#include <functional>

#include "automation/AutomationError.h"

namespace testing_support {

// The code of the automation error that `call` raises; S_OK when none.
inline ole::HRESULT AutomationErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ole::AutomationError& e) {
    return e.Code();
  }
  return ole::S_OK;
}

}  // namespace testing_support
