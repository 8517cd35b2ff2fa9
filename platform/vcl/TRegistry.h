// The component library's registry object over the registry stand-in
// (system/Registry.h): one root, at most one open key, values read and
// written by name, failures raised as ERegistryException with the library's
// texts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/Registry.h"

namespace vcl {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegistry {
 public:
  TRegistry() = default;  // HKEY_CURRENT_USER, no key open
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  win::RegistryRoot RootKey() const { return root_; }
  // Another root closes the open key.
  void SetRootKey(win::RegistryRoot root);

  // The open key's path below the root; empty when none is open.
  const std::string& CurrentPath() const { return path_; }
  bool HasOpenKey() const { return open_; }

  // A key path starting with a backslash is taken from the root, any other
  // from the open key (from the root when none is open).  OpenKey opens for
  // reading and writing; with canCreate it creates missing keys, which
  // needs a store that may be written.  False when the key is missing or
  // cannot be created; the key open before stays open then.
  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();

  bool KeyExists(std::string_view key) const;
  bool ValueExists(std::string_view name) const;
  // Deletes the key with everything below it.
  bool DeleteKey(std::string_view key);

  // A missing value (or no open key) reads as the empty text; a value that
  // is no text raises "Invalid data type for '<name>'".
  std::string ReadString(std::string_view name) const;
  // A missing value raises "Failed to get data for '<name>'", a value that
  // is no integer "Invalid data type for '<name>'".
  std::int32_t ReadInteger(std::string_view name) const;
  // A write that fails (no open key, a key opened read-only, a store that
  // refuses it) raises "Failed to set data for '<name>'".
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, std::int32_t value);

 private:
  std::string FullPath(std::string_view key) const;
  void Enter(std::string path, bool readOnly);
  void Write(std::string_view name, const win::RegistryValue& value);

  win::RegistryRoot root_ = win::RegistryRoot::CurrentUser;
  bool open_ = false;
  bool readOnly_ = false;
  std::string path_;
};

}  // namespace vcl
