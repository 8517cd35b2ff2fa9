/*
 * Turns a ProgID into a live automation object through the class registry: CreateOleObject
 * requires this thread's initialisation, maps the ProgID to a class id and reads the class's
 * InprocServer32 path. LoadServer then checks and opens that library once per path, and MakeObject
 * calls its entry point. Every registry read goes through ReadClassText, and each lookup maps its
 * three outcomes to its own HRESULT. All threads share the cache of loaded libraries behind a
 * mutex, and nothing ever removes an entry. CreateOleObject and its helpers throw AutomationError,
 * while the lookup functions return their HRESULT.
 */
#include "OleObjects.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>

#include "ComInit.h"
#include "Dispatch.h"
#include "system/Registry.h"
#include "system/TextCodec.h"

namespace ole {

namespace {

using win::RegistryRoot;

// The default value of a key of HKEY_CLASSES_ROOT as text.  S_OK, or
// REGDB_E_CLASSNOTREG when there is no such text, REGDB_E_READREGDB when the
// store cannot be read.
HRESULT ReadClassText(const std::string& keyPath, std::string& text) {
  win::RegistryValue value;
  const win::DWORD error = win::RegQueryValue(RegistryRoot::ClassesRoot, keyPath, "", value);
  // A missing key means the class is unknown; any other read error means the store itself failed.
  if (error == win::ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  if (error != win::ERROR_SUCCESS) return REGDB_E_READREGDB;
  // A default value that is not a string, or is empty, counts as no registration.
  if (value.type != win::REG_SZ || value.text.empty()) return REGDB_E_CLASSNOTREG;
  text = value.text;
  return S_OK;
}

// A ProgID names one key of its own: a backslash in it would reach another.
bool IsProgIdText(std::string_view progId) {
  if (progId.empty()) return false;
  for (char ch : progId) {
    // Control characters below 0x20 are refused as well as backslashes.
    if (ch == '\\' || static_cast<unsigned char>(ch) < 0x20) return false;
  }
  return true;
}

std::string ClassKey(std::string_view clsid) { return "CLSID\\" + std::string(clsid); }

[[noreturn]] void Fail(HRESULT code, const std::string& text, std::string_view subject) {
  throw AutomationError(code, text + " (" + std::string(subject) + ")");
}

// The server library is code that runs in this process: it must be named by
// a full path, not found through a search path, and must be a file that
// only its owner (root or this user) can change.
void CheckServerFile(const std::string& path) {
  // An empty or relative path fails before stat, so dlopen is never left to search a library path.
  if (path.empty() || path.front() != '/') Fail(CO_E_DLLNOTFOUND, "DLL for class not found", path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(CO_E_DLLNOTFOUND, "DLL for class not found", path);
  }
  const bool othersMayChange = (st.st_mode & S_IWOTH) != 0;
  const bool trustedOwner = st.st_uid == 0 || st.st_uid == ::geteuid();
  // For example, a file of mode 0644 owned by another ordinary user is refused even though only
  // that user can write it.
  if (othersMayChange || !trustedOwner) {
    Fail(E_ACCESSDENIED, "The server library may be changed by other users", path);
  }
}

// Server libraries stay loaded for the life of the process: objects they
// made, and the code that frees them, may outlive any one creation.
ServerEntryPoint LoadServer(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, ServerEntryPoint> loaded;
  std::lock_guard guard(lock);
  // A path already loaded returns its cached entry without repeating the file checks.
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  CheckServerFile(path);
  // RTLD_NOW resolves every symbol now, so a missing one fails here rather than at the first call;
  // RTLD_LOCAL keeps the library's symbols away from libraries loaded later.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) Fail(CO_E_ERRORINDLL, "Error in the DLL: " + std::string(::dlerror()), path);
  void* symbol = ::dlsym(library, kServerEntryPoint);
  if (!symbol) {
    ::dlclose(library);
    Fail(CO_E_ERRORINDLL, std::string("Error in the DLL: no entry point ") + kServerEntryPoint,
         path);
  }
  auto entry = reinterpret_cast<ServerEntryPoint>(symbol);
  loaded.emplace(path, entry);
  return entry;
}

DispatchPtr MakeObject(ServerEntryPoint entry, const std::string& clsid) {
  DispatchPtr object;
  HRESULT result = S_OK;
  try {
    result = entry(clsid.c_str(), &object);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::bad_alloc&) {
    Fail(E_OUTOFMEMORY, "Out of memory", clsid);
  } catch (const std::exception& e) {
    Fail(E_FAIL, std::string("The server failed: ") + e.what(), clsid);
  }
  // Only negative results fail; S_FALSE or any other positive code is taken as success.
  if (result < 0) Fail(result, "The server could not create the object", clsid);
  // A success that produced no object is reported as a missing interface.
  if (!object) Fail(E_NOINTERFACE, "No such interface supported", clsid);
  return object;
}

}  // namespace

bool IsClassIdText(std::string_view clsid) {
  // Length 38; each X must be a hex digit of either case, and every other character must match
  // exactly.
  static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (clsid.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < clsid.size(); ++i) {
    const char ch = clsid[i];
    const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (kShape[i] == 'X' ? !hex : ch != kShape[i]) return false;
  }
  return true;
}

HRESULT CLSIDFromProgID(std::string_view progId, std::string& clsid) {
  if (!IsProgIdText(progId)) return CO_E_CLASSSTRING;
  std::string text;
  const HRESULT result = ReadClassText(std::string(progId) + "\\CLSID", text);
  // A read failure passes through; anything else, even a registered text that is no class id,
  // becomes CO_E_CLASSSTRING.
  if (result == REGDB_E_READREGDB) return result;
  if (result != S_OK || !IsClassIdText(text)) return CO_E_CLASSSTRING;
  clsid = text;
  return S_OK;
}

HRESULT ProgIDFromCLSID(std::string_view clsid, std::u16string& progId) {
  if (!IsClassIdText(clsid)) return CO_E_CLASSSTRING;
  std::string text;
  const HRESULT result = ReadClassText(ClassKey(clsid) + "\\ProgID", text);
  if (result != S_OK) return result;
  progId = win::Utf8ToUtf16(text);
  return S_OK;
}

HRESULT GetClassFile(std::string_view fileName, std::string& clsid) {
  const std::size_t slash = fileName.rfind('/');
  // For "/data/Book.XLS" the name is "Book.XLS" and the extension ".XLS", dot included, which is
  // itself the key name; "report." and "Makefile" fail below.
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return MK_E_INVALIDEXTENSION;
  const std::string_view extension = name.substr(dot);
  if (!IsProgIdText(extension)) return MK_E_INVALIDEXTENSION;
  std::string progId;
  const HRESULT result = ReadClassText(std::string(extension), progId);
  if (result == REGDB_E_READREGDB) return result;
  if (result != S_OK) return MK_E_INVALIDEXTENSION;
  const HRESULT lookup = CLSIDFromProgID(progId, clsid);
  // A ProgID that leads to no class is reported against the extension, not as a bad class string.
  return lookup == CO_E_CLASSSTRING ? MK_E_INVALIDEXTENSION : lookup;
}

Variant CreateOleObject(std::string_view progId) {
  // Checked before any registry read, so an uninitialised thread fails the same way whatever the
  // ProgID.
  if (!IsInitializedOnThisThread()) {
    Fail(CO_E_NOTINITIALIZED, "CoInitialize has not been called", progId);
  }
  std::string clsid;
  if (const HRESULT result = CLSIDFromProgID(progId, clsid); result != S_OK) {
    Fail(result, result == CO_E_CLASSSTRING ? "Invalid class string" : "Error reading the registry",
         progId);
  }
  std::string serverPath;
  if (const HRESULT result = ReadClassText(ClassKey(clsid) + "\\InprocServer32", serverPath);
      result != S_OK) {
    // An unregistered server and an unreadable store get different messages but keep their own
    // HRESULT.
    Fail(result, result == REGDB_E_CLASSNOTREG ? "Class not registered" : "Error reading the registry",
         progId);
  }
  return Variant(MakeObject(LoadServer(serverPath), clsid));
}

}  // namespace ole
