// Creating automation objects by ProgID through the class registry, which
// lives under HKEY_CLASSES_ROOT of the registry stand-in:
//
//   HKCR\<ProgID>\CLSID                  (default) = {class id}
//   HKCR\CLSID\{class id}\ProgID         (default) = versioned ProgID
//   HKCR\CLSID\{class id}\InprocServer32 (default) = path of the shared library
//   HKCR\.<extension>                   (default) = ProgID of the files' class
//
// The shared library that serves a class exports
//   extern "C" HRESULT OrvantaGetClassObject(const char* clsid, ole::DispatchPtr* object);
// which makes a new object of that class on the calling thread.
#pragma once

#include <string>
#include <string_view>

#include "Variant.h"

namespace ole {

inline constexpr const char* kServerEntryPoint = "OrvantaGetClassObject";
using ServerEntryPoint = HRESULT (*)(const char* clsid, DispatchPtr* object);

// A new object of the class registered for the ProgID, in a variant.
// Raises AutomationError: CO_E_NOTINITIALIZED, CO_E_CLASSSTRING for an
// unknown ProgID, REGDB_E_CLASSNOTREG when the class has no server,
// CO_E_DLLNOTFOUND / CO_E_ERRORINDLL when the server cannot be loaded, or
// the server's own failure.  The server path must be absolute, and a
// library that other users could change (writable by all, or owned by
// someone other than root and this user) is refused with E_ACCESSDENIED.
// A loaded server stays loaded until the process ends.
Variant CreateOleObject(std::string_view progId);

// Whether the text has the form of a class id: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
bool IsClassIdText(std::string_view clsid);

// The class id registered for a ProgID; CO_E_CLASSSTRING when there is none,
// REGDB_E_READREGDB when the registry cannot be read.
HRESULT CLSIDFromProgID(std::string_view progId, std::string& clsid);
// The ProgID registered for a class id; REGDB_E_CLASSNOTREG when the class is
// not registered, REGDB_E_READREGDB when the registry cannot be read,
// CO_E_CLASSSTRING when the text is no class id.
HRESULT ProgIDFromCLSID(std::string_view clsid, std::u16string& progId);

// The class of the objects that a file holds, by its extension (compared
// without regard to case): S_OK and the class id, MK_E_INVALIDEXTENSION when
// no class is registered for it (or the name has none), REGDB_E_READREGDB
// when the registry cannot be read.  The file itself is not opened.
HRESULT GetClassFile(std::string_view fileName, std::string& clsid);

}  // namespace ole
