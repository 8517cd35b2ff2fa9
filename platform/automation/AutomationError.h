// The exception that every failing automation call raises, with the HRESULT
// that Windows would give for it.
#pragma once

#include <stdexcept>
#include <string>

#include "system/WinTypes.h"

namespace ole {

using win::HRESULT;

// Reinterprets an unsigned code as an HRESULT, so the constants below can be written in their
// usual hexadecimal form; with a signed 32-bit HRESULT, as on Windows, every code with the top bit
// set (the failures) comes out negative, which MakeObject's result < 0 test relies on.
inline constexpr HRESULT Hr(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
// A success code, not a failure: CoInitialize answers it on a nested call.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = Hr(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = Hr(0x80004002u);
inline constexpr HRESULT E_FAIL = Hr(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = Hr(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = Hr(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = Hr(0x80070005u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = Hr(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = Hr(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = Hr(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = Hr(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = Hr(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = Hr(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = Hr(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = Hr(0x8002000Eu);
inline constexpr HRESULT RPC_E_WRONG_THREAD = Hr(0x8001010Eu);
inline constexpr HRESULT CO_E_NOTINITIALIZED = Hr(0x800401F0u);
inline constexpr HRESULT CO_E_CLASSSTRING = Hr(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = Hr(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = Hr(0x800401F9u);
inline constexpr HRESULT REGDB_E_READREGDB = Hr(0x80040150u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = Hr(0x80040154u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Hr(0x80040111u);
inline constexpr HRESULT MK_E_INVALIDEXTENSION = Hr(0x800401E6u);
inline constexpr HRESULT OLE_E_BLANK = Hr(0x80040007u);
inline constexpr HRESULT OLEOBJ_E_INVALIDVERB = Hr(0x80040181u);

// The HRESULT that carries a Windows system error code.
inline constexpr HRESULT HResultFromWin32(win::DWORD error) {
  // Keeps the low 16 bits of the error and adds the Win32 facility and the failure bit; error 5
  // gives 0x80070005, the value of E_ACCESSDENIED above, while zero stays S_OK rather than
  // becoming a failure.
  return error == 0 ? S_OK : Hr((error & 0xFFFFu) | 0x80070000u);
}

class AutomationError : public std::runtime_error {
 public:
  // The message goes to what(); the source stays empty unless the raiser names itself.
  AutomationError(HRESULT code, const std::string& message, std::string source = {})
      : std::runtime_error(message), code_(code), source_(std::move(source)) {}

  HRESULT Code() const { return code_; }
  // The object or application that raised the error, when it named itself.
  const std::string& Source() const { return source_; }

 private:
  HRESULT code_;
  std::string source_;
};

}  // namespace ole
