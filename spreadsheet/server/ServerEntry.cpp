// The entry point through which the automation layer creates this server's
// objects (see automation/OleObjects.h).  Nothing may escape it as a C++
// exception.
#include <new>

#include <memory>

#include "ClassFactory.h"
#include "ClassIds.h"
#include "automation/Dispatch.h"
#include "automation/OleObjects.h"
#include "system/Trace.h"
#include "view/EmbeddedSheetObject.h"

extern "C" __attribute__((visibility("default"))) ole::HRESULT OrvantaGetClassObject(
    const char* clsid, ole::DispatchPtr* object) {
  if (!clsid || !object) return ole::E_INVALIDARG;
  try {
    // An embedded sheet has a view inside its container, which only this
    // module, with the widgets, can give.
    if (ole::SameMember(clsid, sheet::kSheetClassId)) {
      *object = std::make_shared<sheet::EmbeddedSheetObject>();
      return ole::S_OK;
    }
    return sheet::CreateClassObject(clsid, *object);
  } catch (const std::bad_alloc&) {
    return ole::E_OUTOFMEMORY;
  } catch (const ole::AutomationError& error) {
    win::TraceDroppedError("OrvantaGetClassObject");
    return error.Code();
  } catch (...) {
    win::TraceDroppedError("OrvantaGetClassObject");
    return ole::E_FAIL;
  }
}
