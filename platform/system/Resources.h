// Module resources: data carried inside the program or one of its libraries
// and read in place.  They are Qt resources under the folder ":/module/",
// stored uncompressed, so that a resource's bytes are used where the loaded
// image holds them; orvanta_add_module_resources (cmake/ModuleResources.cmake)
// adds them to a target that way.
#pragma once

#include <string_view>

#include "WinTypes.h"

namespace win {

// A resource found by FindResource.  Its bytes stay valid while the module
// that carries it stays loaded.
class HRSRC {
 public:
  HRSRC() = default;
  bool IsValid() const { return valid_; }

 private:
  friend HRSRC FindResource(std::string_view name);
  friend DWORD SizeofResource(const HRSRC& resource);
  friend const void* LockResource(const HRSRC& resource);
  HRSRC(const void* data, DWORD size) : data_(data), size_(size), valid_(true) {}

  const void* data_ = nullptr;
  DWORD size_ = 0;
  bool valid_ = false;
};

// Finds a resource by name, without regard to case.  An invalid handle and
// the last error ERROR_RESOURCE_NAME_NOT_FOUND when there is none, or
// ERROR_INVALID_DATA for one that was stored compressed (its bytes could not
// be read in place).
HRSRC FindResource(std::string_view name);

// The resource's size in bytes; 0 for an invalid handle.
DWORD SizeofResource(const HRSRC& resource);

// The resource's bytes inside the loaded image (no copy); null for an
// invalid handle.
const void* LockResource(const HRSRC& resource);

}  // namespace win
