#include "Dispatch.h"

#include <exception>

namespace ole {

IDispatch::IDispatch() : creator_(std::this_thread::get_id()) {}

IDispatch::~IDispatch() = default;

Variant IDispatch::Invoke(std::string_view member, InvokeKind kind,
                          std::span<const Variant> args) {
  if (std::this_thread::get_id() != creator_) {
    throw AutomationError(RPC_E_WRONG_THREAD,
                          "The application called an interface that was marshalled for a "
                          "different thread");
  }
  try {
    return DoInvoke(member, kind, args);
  } catch (const AutomationError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw AutomationError(E_OUTOFMEMORY, "Out of memory while calling " + std::string(member));
  } catch (const std::exception& e) {
    throw AutomationError(DISP_E_EXCEPTION, e.what());
  }
}

// Every call of every object compares its name with those the object
// serves, and callers nearly always spell a name as the server does: units
// that are the same need no case mapping.  Two units that differ are the
// same letter only when they differ in the case bit alone and that bit
// set makes a lower-case letter.
bool SameMember(std::string_view a, std::string_view b) {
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
