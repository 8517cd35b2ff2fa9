// The whole way a user takes: an installed host registers itself, the
// installer Setwick writes the plug-in and its files beside it and
// registers the plug-in, and the host, started again, offers the installed
// plug-in and runs it over a workbook.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "HostProgram.h"
#include "system/Registry.h"

namespace {

namespace fs = std::filesystem;
using host_testing::BinaryFolder;
using host_testing::Environment;
using host_testing::HostFolder;
using host_testing::HostRun;
using host_testing::RunProgram;

// The eight files Setwick must put beside the host: the library, a help file and six language
// files. The vector is built once and kept in a static.
const std::vector<std::string>& InstalledFiles() {
  static const std::vector<std::string> names = {
      "FNForMsExcel.plgn",           "Fennick_Excel.chm",          "fennick_excel_french.lnm",
      "fennick_excel_Hungarian.lnm", "fennick_excel_Nederlands.lnm", "fennick_excel_Danish.lnm",
      "fennick_excel_spanish.lnm",   "fennick_excel_german.lnm"};
  return names;
}

// Ends every line with a newline, for failure messages; no lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class InstalledPluginTest : public ::testing::Test {
 protected:
  InstalledPluginTest() {
    fs::create_directories(temp_ / "Program Files");
    // The settings file gives the section a TableFile path from the test workbooks and sets
    // SearchControlWord to 0.
    fixtures::WriteBytes(temp_ / "ovt.ini", "[Fennick_MS_EXCEL]\nTableFile=" +
                                                std::string(HOST_TEST_WORKBOOKS) +
                                                "/table/table.xlsx\nSearchControlWord=0\n");
    fs::create_directories(temp_ / "workbooks");
    fs::copy_file(std::string(HOST_TEST_WORKBOOKS) + "/samples/report.xlsx", Workbook());
  }

  // Each child process gets its own registry, Program Files folder and config home inside the temp
  // folder.
  Environment Variables() const {
    return {{"ORVANTA_REGISTRY", temp_ / "registry"},
            {"ORVANTA_PROGRAM_FILES", temp_ / "Program Files"},
            {"XDG_CONFIG_HOME", temp_ / "config"}};
  }

  std::string Workbook() const { return temp_ / "workbooks/report.xlsx"; }

  // The library that the plug-in's registration names, read from the
  // test's registry as the host reads it.
  std::string RegisteredLibrary() const {
    ::setenv("ORVANTA_REGISTRY", std::string(temp_ / "registry").c_str(), 1);
    win::RegistryValue value;
    // The plug-in's registration key, read for its SourceFile1 value.
    const auto status = win::RegQueryValue(win::HKEY_LOCAL_MACHINE, "Software\\Quarnel\\OrVNt\\Plugins\\FNMsExcel",
                                           "SourceFile1", value);
    ::unsetenv("ORVANTA_REGISTRY");
    // The placeholder text makes a failure message show that the plug-in was never registered.
    return status == win::ERROR_SUCCESS ? value.text : "(not registered)";
  }

  fixtures::TempFolder temp_;
  // Declared after temp_, because host_ is built on temp_'s path.
  HostFolder host_{temp_ / "host"};
};

TEST_F(InstalledPluginTest, SetwickInstallsBesideTheRegisteredHostWhichThenRunsThePlugin) {
  // The order matters: the host registers itself, the spreadsheet registration runs, and only then
  // is Setwick run, since Setwick needs the registered host.
  const HostRun registered = RunProgram(host_.Program(), {"--register"}, Variables());
  ASSERT_EQ(registered.exitCode, 0) << registered.errors;
  const HostRun spreadsheet = RunProgram(BinaryFolder() + "/fennick-register-spreadsheet", {}, Variables());
  ASSERT_EQ(spreadsheet.exitCode, 0) << spreadsheet.errors;

  const HostRun installed = RunProgram(BinaryFolder() + "/Setwick", {"--unattended"}, Variables());
  ASSERT_EQ(installed.exitCode, 0) << installed.errors;
  for (const std::string& name : InstalledFiles()) {
    EXPECT_TRUE(fs::is_regular_file(host_.Path() + "/" + name)) << name;
  }
  // The installed library must be byte for byte the one in the binary folder.
  EXPECT_EQ(fixtures::ReadBytes(host_.Path() + "/FNForMsExcel.plgn"), fixtures::ReadBytes(BinaryFolder() + "/FNForMsExcel.plgn"));
  // Both sides are compared as fs::path values, not as plain strings.
  EXPECT_EQ(fs::path(RegisteredLibrary()), fs::path(host_.Path() + "/FNForMsExcel.plgn"));

  const HostRun run = RunProgram(host_.Program(),
                                 {"--settings", temp_ / "ovt.ini", "--run-plugin", "Fennick for MS Excel",
                                  "--unattended", Workbook()},
                                 Variables());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Exactly one output line is expected, one for the single workbook; if not, all lines are
  // printed.
  ASSERT_EQ(run.lines.size(), 1u) << Joined(run.lines);
  EXPECT_EQ(run.lines[0].rfind(Workbook() + ": successful (flags 0x52)", 0), 0u) << run.lines[0];
  // A successful run leaves a .bak copy beside the workbook.
  EXPECT_TRUE(fs::exists(Workbook() + ".bak"));
}

// Here the host was never registered, so Setwick must fail with a message and must not write the
// library.
TEST_F(InstalledPluginTest, SetwickRefusesAMachineWithoutTheHostAndWritesNothing) {
  const HostRun installed = RunProgram(BinaryFolder() + "/Setwick", {"--unattended"}, Variables());
  EXPECT_NE(installed.exitCode, 0);
  EXPECT_FALSE(installed.errors.empty());
  EXPECT_FALSE(fs::exists(host_.Path() + "/FNForMsExcel.plgn"));
}

}  // namespace
