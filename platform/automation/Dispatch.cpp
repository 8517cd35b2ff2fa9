/*
 * Enforces the creating-thread rule on every late-bound call, and turns any exception that a
 * server's DoInvoke throws into an AutomationError with a fitting HRESULT.
 */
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

}  // namespace ole
