/*
 * Writes and removes the HKEY_CLASSES_ROOT entries that tie a ProgID to a class id, a class id to
 * its in-process server library, and a file extension to a ProgID. Every entry is the default
 * value of its key and is written through SetDefaultText. Removal deletes whole key trees through
 * RemoveKey. Unregistering resolves the ProgID to its class with CLSIDFromProgID before deleting
 * anything, because the class key cannot be found once the ProgID key is gone.
 */
#include "ServerRegistration.h"

#include <initializer_list>

#include "Dispatch.h"
#include "OleObjects.h"
#include "system/Registry.h"

namespace ole {

namespace {

using win::RegistryRoot;

std::string ClassKey(std::string_view clsid) { return "CLSID\\" + std::string(clsid); }

bool IsNameOfOneKey(std::string_view name) {
  // A backslash would address a subkey, so a name that is empty or holds a backslash or a line
  // break is refused.
  return !name.empty() && name.find_first_of("\\\r\n") == std::string_view::npos;
}

win::DWORD SetDefaultText(const std::string& keyPath, const std::string& text) {
  return win::RegSetValue(RegistryRoot::ClassesRoot, keyPath, "",
                          win::RegistryValue{win::REG_SZ, text, 0});
}

// A key that is gone already counts as removed.
win::DWORD RemoveKey(const std::string& keyPath) {
  const win::DWORD error = win::RegDeleteKeyTree(RegistryRoot::ClassesRoot, keyPath);
  return error == win::ERROR_FILE_NOT_FOUND ? win::ERROR_SUCCESS : error;
}

// The versioned ProgID that the class names, when that ProgID names the
// class back; empty otherwise.
std::string VersionedProgIdOf(const std::string& clsid, std::string_view progId) {
  win::RegistryValue value;
  // The ProgID under the class key is kept only when it is one key name and differs from the
  // ProgID being removed; when the two are equal, there is no separate versioned key.
  if (win::RegQueryValue(RegistryRoot::ClassesRoot, ClassKey(clsid) + "\\ProgID", "", value) !=
          win::ERROR_SUCCESS ||
      value.type != win::REG_SZ || !IsNameOfOneKey(value.text) || value.text == progId) {
    return {};
  }
  std::string namedClass;
  // The ProgID must resolve back to this very class, so a versioned ProgID that now names another
  // class is left in place.
  if (CLSIDFromProgID(value.text, namedClass) != S_OK || namedClass != clsid) return {};
  return value.text;
}

bool IsExtensionText(std::string_view extension) {
  return extension.size() > 1 && extension.front() == '.' && IsNameOfOneKey(extension);
}

}  // namespace

HRESULT RegisterServerClass(const ServerClass& entry) {
  const bool versioned = !entry.versionedProgId.empty();
  if (!IsNameOfOneKey(entry.progId) || (versioned && !IsNameOfOneKey(entry.versionedProgId)) ||
      !IsClassIdText(entry.clsid) || entry.serverPath.empty() || entry.serverPath.front() != '/') {
    return E_INVALIDARG;
  }
  const std::string classKey = ClassKey(entry.clsid);
  const std::string& classProgId = versioned ? entry.versionedProgId : entry.progId;
  // The keys are written in this order, and writing stops at the first refusal; keys written
  // before it stay.
  for (const auto& [key, text] : {std::pair{entry.progId + "\\CLSID", entry.clsid},
                                  std::pair{classKey + "\\ProgID", classProgId},
                                  std::pair{classKey + "\\InprocServer32", entry.serverPath}}) {
    if (const win::DWORD error = SetDefaultText(key, text); error != win::ERROR_SUCCESS) {
      return HResultFromWin32(error);
    }
  }
  if (versioned) {
    return HResultFromWin32(SetDefaultText(entry.versionedProgId + "\\CLSID", entry.clsid));
  }
  return S_OK;
}

HRESULT UnregisterServerClass(std::string_view progId) {
  if (!IsNameOfOneKey(progId)) return E_INVALIDARG;
  std::string clsid;
  const HRESULT lookup = CLSIDFromProgID(progId, clsid);
  // Only a failure to read the registry stops here. Any other lookup failure still removes the
  // ProgID key itself, with no class to follow.
  if (lookup == REGDB_E_READREGDB) return lookup;
  std::vector<std::string> keys;
  if (lookup == S_OK) {
    if (std::string versioned = VersionedProgIdOf(clsid, progId); !versioned.empty()) {
      keys.push_back(versioned);
    }
    keys.push_back(ClassKey(clsid));
  }
  // The ProgID goes last, so that when an earlier removal fails it still leads a later call to its
  // class.
  keys.emplace_back(progId);
  for (const auto& key : keys) {
    if (const win::DWORD error = RemoveKey(key); error != win::ERROR_SUCCESS) {
      return HResultFromWin32(error);
    }
  }
  return S_OK;
}

HRESULT RegisterFileExtension(std::string_view extension, std::string_view progId) {
  if (!IsExtensionText(extension) || !IsNameOfOneKey(progId)) return E_INVALIDARG;
  return HResultFromWin32(SetDefaultText(std::string(extension), std::string(progId)));
}

HRESULT UnregisterFileExtension(std::string_view extension, std::string_view progId) {
  if (!IsExtensionText(extension)) return E_INVALIDARG;
  win::RegistryValue value;
  const win::DWORD error = win::RegQueryValue(RegistryRoot::ClassesRoot, std::string(extension), "", value);
  if (error == win::ERROR_FILE_NOT_FOUND) return S_OK;
  if (error != win::ERROR_SUCCESS) return HResultFromWin32(error);
  // The key is left alone, and S_OK is returned, when its default value is not text or SameMember
  // does not match it with progId.
  if (value.type != win::REG_SZ || !SameMember(value.text, progId)) return S_OK;
  return HResultFromWin32(RemoveKey(std::string(extension)));
}

}  // namespace ole
