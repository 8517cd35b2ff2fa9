/*
 * Builds the engine tests' environment. The constructor registers the spreadsheet server library
 * found beside the program in the test's registry. The fault-proxy methods set FENNICK_FAULTS and
 * FENNICK_FAULT_INNER and then register the proxy library in the server's place, under either the
 * application or the workbook class. Fixture paths come from FENNICK_BINARY_DIR, and the Fact
 * helpers pick lines out of a list of facts by prefix.
 */
#include "EngineTestSupport.h"

#include <filesystem>

#include "automation/ServerRegistration.h"
#include "server/SpreadsheetRegistration.h"

namespace engine_testing {

namespace {

// Class identifiers under which the proxy library is registered, one for the application and one
// for the workbook class.
constexpr const char* kProxyClass = "{F4E1C0DE-0000-4000-8000-00000000FA17}";
constexpr const char* kSheetProxyClass = "{F4E1C0DE-0000-4000-8000-00000000FA18}";
constexpr const char* kProxyLibrary = "libFennickFaultProxy.so";

// An unset variable gives an empty string instead of a null pointer.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string BesideServer(const std::string& name) {
  const std::string server = sheet::ServerLibraryBesideProgram();
  return server.substr(0, server.rfind('/') + 1) + name;
}

}  // namespace

SpreadsheetTest::SpreadsheetTest() {
  EXPECT_EQ(sheet::RegisterSpreadsheetServer(sheet::ServerLibraryBesideProgram()), ole::S_OK);
}

void SpreadsheetTest::InstallFaultProxy(const std::string& faults) {
  faults_.emplace("FENNICK_FAULTS", faults);
  // Points the proxy at the real server library, which it wraps.
  inner_.emplace("FENNICK_FAULT_INNER", sheet::ServerLibraryBesideProgram());
  ASSERT_EQ(ole::RegisterServerClass({"Excel.Application", "Excel.Application.16", kProxyClass,
                                      BesideServer(kProxyLibrary)}),
            ole::S_OK);
}

void SpreadsheetTest::InstallSheetFaultProxy(const std::string& faults) {
  faults_.emplace("FENNICK_FAULTS", faults);
  inner_.emplace("FENNICK_FAULT_INNER", sheet::ServerLibraryBesideProgram());
  ASSERT_EQ(ole::RegisterServerClass({"Excel.sheet", "Excel.Sheet.12", kSheetProxyClass,
                                      BesideServer(kProxyLibrary)}),
            ole::S_OK);
}

std::string SpreadsheetTest::Copy(const std::string& fixture, const std::string& name) const {
  const std::string path = folder_ / name;
  // Overwriting lets a test copy a fixture to a name that is already used.
  std::filesystem::copy_file(Fixture(fixture), path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

std::string Fixture(const std::string& name) {
  return Environment("FENNICK_BINARY_DIR") + "/tests/fixtures/engine/" + name;
}

std::vector<std::string> FactsAbout(const std::vector<std::string>& facts,
                                    const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& fact : facts) {
    // rfind from position 0 can match only at the start, so this is a prefix test; the prefix is
    // cut off each fact that is kept.
    if (fact.rfind(prefix, 0) == 0) found.push_back(fact.substr(prefix.size()));
  }
  return found;
}

std::string Fact(const std::vector<std::string>& facts, const std::string& prefix) {
  const std::vector<std::string> found = FactsAbout(facts, prefix);
  // Marker strings instead of an exception, so a test that expects one value fails with a readable
  // mismatch.
  if (found.empty()) return "(none)";
  if (found.size() > 1) return "(several)";
  return found.front();
}

}  // namespace engine_testing
