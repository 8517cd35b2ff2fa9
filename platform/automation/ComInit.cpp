/*
 * Counts initialisations per thread, so nested CoInitialize calls pair with CoUninitialize calls.
 */
#include "ComInit.h"

namespace ole {

namespace {
thread_local int initCount = 0;
}

HRESULT CoInitialize() { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

bool IsInitializedOnThisThread() { return initCount > 0; }

}  // namespace ole
