// Writing and removing the class registry entries of an in-process
// automation server (see OleObjects.h for the keys).  Installing a server is
// registering it; removing the registration is how a machine says that the
// server's application is not installed.
#pragma once

#include <string>
#include <string_view>

#include "AutomationError.h"

namespace ole {

struct ServerClass {
  std::string progId;           // e.g. "Excel.Application"
  std::string versionedProgId;  // e.g. "Excel.Application.16"; may be empty
  std::string clsid;            // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  std::string serverPath;       // full path of the shared library
};

// Writes HKCR\<ProgID>\CLSID, HKCR\<versioned ProgID>\CLSID,
// HKCR\CLSID\{id}\ProgID (the versioned ProgID when there is one) and
// HKCR\CLSID\{id}\InprocServer32.  S_OK; E_INVALIDARG for a malformed
// entry; the registry's refusal as an HRESULT (E_ACCESSDENIED, ...).
HRESULT RegisterServerClass(const ServerClass& entry);

// Removes the ProgID, the class it names and that class's versioned ProgID
// (when it still names the same class).  S_OK also when nothing was
// registered.
HRESULT UnregisterServerClass(std::string_view progId);

// HKCR\<extension> (with its dot, ".xlsx") names the class of the files
// that end in it, for GetClassFile.  Removing it leaves an extension that
// names another class alone; S_OK also when nothing was registered.
HRESULT RegisterFileExtension(std::string_view extension, std::string_view progId);
HRESULT UnregisterFileExtension(std::string_view extension, std::string_view progId);

}  // namespace ole
