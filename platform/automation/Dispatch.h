// The late-bound automation interface: members called by name on an object
// that may be used only on the thread that created it.
#pragma once

#include <span>
#include <string_view>
#include <thread>

#include "Variant.h"

namespace ole {

enum class InvokeKind : std::uint8_t {
  Method = 1,
  PropertyGet = 2,
  PropertyPut = 4,
};

class IDispatch {
 public:
  virtual ~IDispatch();
  IDispatch(const IDispatch&) = delete;
  IDispatch& operator=(const IDispatch&) = delete;

  // Calls a member by name, without regard to case.  For PropertyPut the
  // value to store is the last argument.  A server treats Method and
  // PropertyGet alike, the way a late-bound client asks for both at once.
  // Raises AutomationError: RPC_E_WRONG_THREAD on another thread than the
  // creator's, DISP_E_UNKNOWNNAME for a member the object lacks, and
  // whatever the member itself fails with (any other exception is wrapped
  // as DISP_E_EXCEPTION).
  Variant Invoke(std::string_view member, InvokeKind kind, std::span<const Variant> args);

 protected:
  IDispatch();
  virtual Variant DoInvoke(std::string_view member, InvokeKind kind,
                           std::span<const Variant> args) = 0;

 private:
  std::thread::id creator_;
};

// Case-insensitive comparison of member names (ASCII).  Every call of
// every object compares its name with those the object serves, and
// callers nearly always spell a name as the server does: units that are
// the same need no case mapping.  Two units that differ are the same
// letter only when they differ in the case bit alone and that bit set
// makes a lower-case letter.  Inline, so that a name the server spells
// out is compared unit by unit where it is served.
inline bool SameMember(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i];
    const char y = b[i];
    if (x == y) continue;
    const char lower = static_cast<char>(x | 0x20);
    if ((x ^ y) != 0x20 || lower < 'a' || lower > 'z') return false;
  }
  return true;
}

}  // namespace ole
