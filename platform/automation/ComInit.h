// Per-thread initialisation of the automation layer.  Creating an object on
// a thread that has not initialised it fails with CO_E_NOTINITIALIZED.
#pragma once

#include "AutomationError.h"

namespace ole {

// S_OK on the first call of a thread, S_FALSE on nested calls.
HRESULT CoInitialize();
void CoUninitialize();
bool IsInitializedOnThisThread();

// Initialises the calling thread for the lifetime of the object.
class ComScope {
 public:
  ComScope() { CoInitialize(); }
  ~ComScope() { CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

}  // namespace ole
