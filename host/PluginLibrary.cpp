/*
 * Turns a path into a checked plug-in. Load refuses damaged files before dlopen and resolves the
 * five exports. It then calls the magic-number, title and info functions once and keeps their
 * answers, so SetParameter and Start only forward to stored function pointers. The loader handle
 * is closed in the destructor.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <cstring>

#include "PluginFileCheck.h"

namespace host {

namespace {

// The address of an export, as the type the host calls it with.
template <typename Function>
Function Export(void* handle, const char* name) {
  // A missing export gives a null address, which becomes a null function pointer and is caught by
  // the check after all five are looked up.
  void* address = ::dlsym(handle, name);
  Function function = nullptr;
  static_assert(sizeof(function) == sizeof(address));
  // dlsym hands out functions as data addresses; POSIX guarantees the copy.
  std::memcpy(&function, &address, sizeof(function));
  return function;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& why) {
  // The loader maps a file without looking at its size: a damaged one must
  // never reach it.
  std::string damage;
  if (!IsLoadablePluginFile(path, damage)) {
    why = "not a library for this machine: " + damage;
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here, with the loader's message, rather than at a later
  // call; RTLD_LOCAL keeps the library's symbols from serving other libraries.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = std::string("not a library that loads: ") + (error != nullptr ? error : "unknown error");
    return nullptr;
  }
  // Owned from here on, so every refusal below closes the handle through the destructor.
  std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle, path));
  library->parameters_ = Export<ParametersFunction>(handle, "PluginParameters");
  const auto magic = Export<NumberFunction>(handle, "getMagicNumber");
  const auto info = Export<NumberFunction>(handle, "getPluginInfo");
  const auto title = Export<TitleFunction>(handle, "GetPluginTitle");
  library->start_ = Export<StartFunction>(handle, "StartPlugin");
  if (!library->parameters_ || !magic || !info || !title || !library->start_) {
    why = "lacks the exports of a plug-in";
    return nullptr;
  }
  // The magic number is checked before the title is asked for, so the title and info exports of a
  // foreign library are never called.
  const std::int32_t number = magic();
  if (number != kPluginMagicNumber) {
    why = "magic number " + std::to_string(number) + ", not " + std::to_string(kPluginMagicNumber);
    return nullptr;
  }
  const char* text = title();
  library->title_ = text != nullptr ? text : "";
  if (library->title_.empty()) {
    why = "has no title";
    return nullptr;
  }
  library->info_ = info();
  return library;
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

std::int32_t PluginLibrary::SetParameter(std::int32_t type, const std::string& value) const {
  return parameters_(type, value.c_str());
}

bool PluginLibrary::Start(win::HWND hostMainWindow, win::HWND hostNotifyWindow) const {
  return start_(hostMainWindow, hostNotifyWindow);
}

}  // namespace host
