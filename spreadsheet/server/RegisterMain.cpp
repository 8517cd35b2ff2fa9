// fennick-register-spreadsheet: registers the spreadsheet application's
// classes for the server library beside this program (or the one named),
// or removes them with --unregister.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SpreadsheetRegistration.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fennick-register-spreadsheet [LIBRARY]\n"
               "       fennick-register-spreadsheet --unregister\n");
  return 2;
}

int Report(ole::HRESULT result, const char* done) {
  if (result == ole::S_OK) {
    std::printf("%s\n", done);
    return 0;
  }
  std::fprintf(stderr, "fennick-register-spreadsheet: failed (0x%08X)\n", static_cast<unsigned>(result));
  return 1;
}

// A relative path in the registry would name a different file from every
// other folder.
std::string Absolute(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return Usage();
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (argument == "--unregister") {
    return Report(sheet::UnregisterSpreadsheetServer(), "spreadsheet application unregistered");
  }
  if (argument.starts_with("-")) return Usage();
  const std::string library = Absolute(argument.empty() ? sheet::ServerLibraryBesideProgram() : std::string(argument));
  if (library.empty()) {
    std::fprintf(stderr, "fennick-register-spreadsheet: the server library cannot be found\n");
    return 1;
  }
  return Report(sheet::RegisterSpreadsheetServer(library), ("spreadsheet application registered: " + library).c_str());
}
