// A host that is no Qt program: it loads the plug-in with dlopen, calls its
// exports, and runs StartPlugin twice without an application object of its
// own.  It reaches the plug-in's window only through the message layer, as
// every host does: a second thread closes each window the call opens with
// the desktop's close command.  Prints what it saw; exits 0 when both calls
// returned.
//
// usage: plain_host PLUGIN SETTINGS
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "system/Messages.h"

namespace {

using PluginParametersCall = std::int32_t (*)(std::int32_t, const char*);
using IntCall = std::int32_t (*)();
using TitleCall = const char* (*)();
using StartPluginCall = bool (*)(win::HWND, win::HWND);

// Handles are numbered upwards from here; the plug-in's windows are the
// only ones in this process, and two calls make few.
constexpr win::HWND kFirstHandle = 0x10000;
constexpr win::HWND kHandlesLookedAt = 256;

// Until the call has returned, closes every window it finds; answers
// whether there was one.  The command goes again while the call lasts, in
// case it reached the window before its modal loop did.
bool CloseWindowsOfTheCall(win::HWND first, const std::atomic<bool>& returned) {
  bool closed = false;
  while (!returned) {
    for (win::HWND handle = first; handle < first + kHandlesLookedAt; ++handle) {
      if (win::IsWindow(handle)) closed = win::PostMessage(handle, win::WM_SYSCOMMAND, win::SC_CLOSE, 0) || closed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return closed;
}

template <typename Call>
Call Export(void* library, const char* name) {
  return reinterpret_cast<Call>(::dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plain_host PLUGIN SETTINGS\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 3;
  }
  const auto parameters = Export<PluginParametersCall>(library, "PluginParameters");
  const auto start = Export<StartPluginCall>(library, "StartPlugin");
  std::printf("magic %d info %d title %s\n", Export<IntCall>(library, "getMagicNumber")(),
              Export<IntCall>(library, "getPluginInfo")(), Export<TitleCall>(library, "GetPluginTitle")());
  std::printf("settings %d\n", parameters(2, argv[2]));
  for (int call = 1; call <= 2; ++call) {
    std::atomic<bool> returned{false};
    std::atomic<bool> closed{false};
    std::thread closer([&] { closed = CloseWindowsOfTheCall(kFirstHandle, returned); });
    const bool started = start(0, 0);
    returned = true;
    closer.join();
    std::printf("call %d closed %d started %d\n", call, closed ? 1 : 0, started ? 1 : 0);
    std::fflush(stdout);
  }
  ::dlclose(library);
  return 0;
}
