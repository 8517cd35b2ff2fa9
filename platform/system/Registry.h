// The registry stand-in: typed values (REG_SZ, REG_DWORD) in keys under
// three roots, each root kept as a text file in the REGEDIT4 format in the
// registry folder ($ORVANTA_REGISTRY, else /var/lib/orvanta/registry).
// Key paths use backslashes and are matched without regard to case; value
// names too.  Writers are serialised by a lock file; a store that the
// process may not write refuses writes with ERROR_ACCESS_DENIED.
//
// The stores are shared with other programs, so a write loses nothing:
// every line the store cannot read (a damaged value, a damaged key line and
// the lines under it, a comment) is written back as it stood, in its place.
// Keys nest at most 512 levels, as in the system's own registry; a deeper
// key line is such a damaged line.  A store that is no regular file, or
// larger than 64 MB, answers ERROR_INVALID_DATA to reads and writes alike.
//
// Every function answers a Windows error code: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_ACCESS_DENIED, ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "WinTypes.h"

namespace win {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::ClassesRoot;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::LocalMachine;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

struct RegistryValue {
  DWORD type = REG_NONE;
  std::string text;   // REG_SZ, UTF-8
  DWORD number = 0;   // REG_DWORD
};

// The folder that holds the root files.
std::string RegistryFolder();

bool RegKeyExists(RegistryRoot root, std::string_view keyPath);
// Creates the key and every missing key above it.
DWORD RegCreateKey(RegistryRoot root, std::string_view keyPath);
// An empty value name is the key's default value.
DWORD RegQueryValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                    RegistryValue& value);
// Creates the key when it is missing.
DWORD RegSetValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                  const RegistryValue& value);
DWORD RegDeleteValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName);
// Deletes a key and everything under it.
DWORD RegDeleteKeyTree(RegistryRoot root, std::string_view keyPath);
// Names of the direct subkeys and of the values of a key, in stored order.
DWORD RegEnumSubKeys(RegistryRoot root, std::string_view keyPath,
                     std::vector<std::string>& names);
DWORD RegEnumValueNames(RegistryRoot root, std::string_view keyPath,
                        std::vector<std::string>& names);

}  // namespace win
