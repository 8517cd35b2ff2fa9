/*
 * Keeps the registry object's state as a root, a path below it and two flags (open, read-only),
 * and hands reads and writes to the registry functions of system/Registry.h. An open first
 * resolves its key with FullPath and asks the store, and only on success does Enter replace the
 * state, so a failed open leaves the previous key open. Reads and writes go to the open path, and
 * their failures reach the caller through Raise.
 */
#include "TRegistry.h"

namespace vcl {

namespace {

// Builds the text, a space and the name in single quotes, so Raise("Failed to set data for",
// "Size") throws "Failed to set data for 'Size'".
[[noreturn]] void Raise(const char* what, std::string_view name) {
  throw ERegistryException(std::string(what) + " '" + std::string(name) + "'");
}

}  // namespace

void TRegistry::SetRootKey(win::RegistryRoot root) {
  // Setting the same root keeps the open key, because an open path means nothing under another
  // root and only a change must drop it.
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

std::string TRegistry::FullPath(std::string_view key) const {
  // With path_ "Software\App" open, "Sub" gives "Software\App\Sub", "\Sub" gives "Sub", "" gives
  // "Software\App", and "\" gives the root itself; with no key open, the key stands as given.
  const bool fromRoot = !key.empty() && key.front() == '\\';
  if (fromRoot) key.remove_prefix(1);
  if (fromRoot || !open_ || path_.empty()) return std::string(key);
  if (key.empty()) return path_;
  return path_ + "\\" + std::string(key);
}

void TRegistry::Enter(std::string path, bool readOnly) {
  // Clears the previous key's path and read-only flag before the new ones are set, so nothing of
  // the old key carries over.
  CloseKey();
  path_ = std::move(path);
  open_ = true;
  readOnly_ = readOnly;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::string path = FullPath(key);
  // With canCreate, success rests on RegCreateKey's result; without it the key must already exist.
  const bool opened = canCreate ? win::RegCreateKey(root_, path) == win::ERROR_SUCCESS
                                : win::RegKeyExists(root_, path);
  if (opened) Enter(std::move(path), false);
  return opened;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  std::string path = FullPath(key);
  const bool opened = win::RegKeyExists(root_, path);
  if (opened) Enter(std::move(path), true);
  return opened;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  path_.clear();
}

bool TRegistry::KeyExists(std::string_view key) const {
  return win::RegKeyExists(root_, FullPath(key));
}

// With no key open the answer is false, not a query at the root.
bool TRegistry::ValueExists(std::string_view name) const {
  win::RegistryValue value;
  return open_ && win::RegQueryValue(root_, path_, name, value) == win::ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(std::string_view key) {
  return win::RegDeleteKeyTree(root_, FullPath(key)) == win::ERROR_SUCCESS;
}

std::string TRegistry::ReadString(std::string_view name) const {
  win::RegistryValue value;
  // A missing value reads as empty text without raising, unlike ReadInteger; only an existing
  // value of another type raises.
  if (!open_ || win::RegQueryValue(root_, path_, name, value) != win::ERROR_SUCCESS) return {};
  if (value.type != win::REG_SZ) Raise("Invalid data type for", name);
  return value.text;
}

std::int32_t TRegistry::ReadInteger(std::string_view name) const {
  win::RegistryValue value;
  if (!open_ || win::RegQueryValue(root_, path_, name, value) != win::ERROR_SUCCESS) {
    Raise("Failed to get data for", name);
  }
  if (value.type != win::REG_DWORD) Raise("Invalid data type for", name);
  // The DWORD's bits are taken as signed, so 0xFFFFFFFF reads as -1.
  return static_cast<std::int32_t>(value.number);
}

void TRegistry::Write(std::string_view name, const win::RegistryValue& value) {
  // The conditions are tested left to right, so the store is not asked when no key is open or the
  // key is read-only; all three failures raise the same text.
  if (!open_ || readOnly_ || win::RegSetValue(root_, path_, name, value) != win::ERROR_SUCCESS) {
    Raise("Failed to set data for", name);
  }
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  Write(name, win::RegistryValue{win::REG_SZ, std::string(value), 0});
}

void TRegistry::WriteInteger(std::string_view name, std::int32_t value) {
  // Stored as unsigned bits: -1 becomes 0xFFFFFFFF, which ReadInteger turns back into -1.
  Write(name, win::RegistryValue{win::REG_DWORD, {}, static_cast<win::DWORD>(value)});
}

}  // namespace vcl
