// The entry point through which the automation layer creates this server's
// objects (see automation/OleObjects.h).  Nothing may escape it as a C++
// exception.
#include <new>

#include "ClassFactory.h"
#include "automation/OleObjects.h"

extern "C" __attribute__((visibility("default"))) ole::HRESULT OrvantaGetClassObject(
    const char* clsid, ole::DispatchPtr* object) {
  if (!clsid || !object) return ole::E_INVALIDARG;
  try {
    return sheet::CreateClassObject(clsid, *object);
  } catch (const std::bad_alloc&) {
    return ole::E_OUTOFMEMORY;
  } catch (const ole::AutomationError& error) {
    return error.Code();
  } catch (...) {
    return ole::E_FAIL;
  }
}
