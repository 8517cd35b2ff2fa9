// The host program run as a process of its own over the test plug-ins: the
// files handed out one at a time and each result shown, the plug-in folder
// with libraries that are no plug-ins, the registration both ways, and
// what the exit code says when a run goes wrong.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "HostProgram.h"
#include "system/Registry.h"
#include "vcl/TRegistry.h"

namespace {

namespace fs = std::filesystem;
using host_testing::Environment;
using host_testing::HostFolder;
using host_testing::HostRun;
using host_testing::ReadLines;
using host_testing::RunProgram;
using host_testing::TestPluginFolder;

// Must equal the title the test plug-in reports, since --run-plugin picks the plug-in by this
// title.
constexpr char kTestPlugin[] = "Host Test Plugin";

std::string Plugin(const std::string& name) { return TestPluginFolder() + "/" + name + ".plgn"; }

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool Has(const std::vector<std::string>& lines, const std::string& line) { return Count(lines, line) > 0; }

// Each test gets its own temporary folder holding the documents, the plug-in log, the settings
// file and a host folder, so runs never share files or a registry.
class HostProgramTest : public ::testing::Test {
 protected:
  HostProgramTest() { fs::create_directories(Documents()); }

  std::string Documents() const { return temp_ / "documents"; }
  std::string Document(const std::string& name) const { return Documents() + "/" + name; }
  std::string Log() const { return temp_ / "plugin.log"; }
  std::string Settings() const { return temp_ / "ovt.ini"; }

  // Everything the host or plug-in keeps goes under the test's folder. An empty mode makes the
  // plug-in's Mode() return "", which is its default behaviour.
  Environment Variables(const std::string& mode = "") const {
    return {{"ORVANTA_REGISTRY", temp_ / "registry"},
            {"XDG_CONFIG_HOME", temp_ / "config"},
            {"FENNICK_TEST_PLUGIN_LOG", Log()},
            {"FENNICK_TEST_PLUGIN_MODE", mode}};
  }

  // Options go between the fixed arguments and the files. For example, {"--language","danish"}
  // with no files gives --settings <ini> --run-plugin "Host Test Plugin" --unattended --language
  // danish.
  HostRun Unattended(const std::vector<std::string>& files, const std::string& mode = "",
                     std::vector<std::string> options = {}) const {
    std::vector<std::string> arguments = {"--settings", Settings(), "--run-plugin", kTestPlugin,
                                          "--unattended"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunProgram(host_.Program(), arguments, Variables(mode));
  }

  fixtures::TempFolder temp_;
  // Declared after temp_, so it is built once the temporary folder exists; its initializer reads
  // temp_.
  HostFolder host_{temp_ / "host"};
};

// HostProgramTest alone puts no plug-in beside the host; this fixture adds the test plug-in.
class HostWithTestPlugin : public HostProgramTest {
 protected:
  HostWithTestPlugin() { host_.Put(Plugin("HostTestPlugin"), "HostTestPlugin.plgn"); }
};

// The six paths reach every outcome of the plug-in: two matches, no match, not .txt, .locked, a
// missing file, and a folder that it skips.
TEST_F(HostWithTestPlugin, UnattendedRunHandsOutEachFileOnceAndPrintsItsResult) {
  fixtures::WriteBytes(Document("cats.txt"), "cat and cat");
  fixtures::WriteBytes(Document("plain.txt"), "no pets");
  fixtures::WriteBytes(Document("book.xlsx"), "not a text");
  fixtures::WriteBytes(Document("held.locked"), "locked");
  fs::create_directory(Document("folder"));
  const std::vector<std::string> files = {Document("cats.txt"), Document("plain.txt"),
                                          Document("book.xlsx"), Document("held.locked"),
                                          Document("missing.txt"), Document("folder")};
  const std::string screenshots = host_testing::ScreenshotFolder("host-test-plugin");
  // The language given here comes back as the plug-in's first parameter. The screenshot folder
  // receives the two window images checked at the end.
  const HostRun run = Unattended(files, "", {"--language", "german", "--screenshots", screenshots});

  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> expected = {
      Document("cats.txt") + ": successful (flags 0x52), size 11 -> 11 bytes, 2 matches, plug-in status \"successful\"",
      Document("plain.txt") + ": unchanged or not supported (flags 0xD2), size 7 -> 7 bytes, 0 matches, plug-in status \"unchanged\"",
      Document("book.xlsx") + ": unchanged or not supported (flags 0xD2), size 10 -> 10 bytes, 0 matches, plug-in status \"not supported\"",
      Document("held.locked") + ": protected from changes (flags 0x12), size 6 -> 6 bytes, 0 matches, plug-in status \"protected from changes\"",
      // A failed file's record still holds the size of the file before it.
      Document("missing.txt") + ": failed (flags 0x82), size ? -> ? bytes, matches not shown by the plug-in, plug-in status \"failed_1\"",
      Document("folder") + ": skipped (folder)",
  };
  EXPECT_EQ(run.lines, expected);
  // Each "cat" became "dog", which has the same length, so the size stays 11 bytes.
  EXPECT_EQ(fixtures::ReadBytes(Document("cats.txt")), "dog and dog");

  const std::vector<std::string> log = ReadLines(Log());
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "parameter 1 german");
  EXPECT_EQ(log[1], "parameter 2 " + Settings());
  EXPECT_EQ(log[2], "start main live notify live");
  // One reply for each request, every file once and in the list's order,
  // the empty reply last.
  std::vector<std::string> replies;
  for (const std::string& line : log) {
    // rfind at position 0 tests for a prefix, and substr(6) drops "reply ", so "reply none"
    // becomes "none".
    if (line.rfind("reply ", 0) == 0) replies.push_back(line.substr(6));
  }
  std::vector<std::string> wanted = files;
  wanted.push_back("none");
  // Seven replies: the six files in order, including the folder, since the plug-in asks again
  // after it, and then none.
  EXPECT_EQ(replies, wanted);
  // Each request got exactly one reply, so there are 7 requests for the 7 replies.
  EXPECT_EQ(Count(log, "request"), static_cast<int>(wanted.size()));
  EXPECT_FALSE(Has(log, "reply without request"));
  // Closed only after the run had ended.
  EXPECT_FALSE(Has(log, "close refused while running"));
  // StartPlugin logs "end" only after its window is gone, so nothing follows it.
  EXPECT_EQ(log.back(), "end");
  EXPECT_TRUE(fs::exists(screenshots + "/orvanta-plugin-window.png"));
  EXPECT_TRUE(fs::exists(screenshots + "/orvanta-host-window.png"));
}

TEST_F(HostWithTestPlugin, RunWithoutFilesEndsAtTheFirstRequest) {
  const HostRun run = Unattended({});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // With no files, the host replies none to the first request, so no result line is printed.
  EXPECT_TRUE(run.lines.empty());
  const std::vector<std::string> log = ReadLines(Log());
  EXPECT_EQ(Count(log, "request"), 1);
  EXPECT_TRUE(Has(log, "reply none"));
}

TEST_F(HostWithTestPlugin, MinimiseAndRestoreFromThePluginActOnTheHostWindow) {
  fixtures::WriteBytes(Document("a.txt"), "cat");
  // In minimise mode, the plug-in minimises and then restores the host window after the first
  // file, and logs what it saw each time.
  const HostRun run = Unattended({Document("a.txt")}, "minimise");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::vector<std::string> log = ReadLines(Log());
  EXPECT_TRUE(Has(log, "host minimised yes"));
  EXPECT_TRUE(Has(log, "host restored yes"));
}

TEST_F(HostWithTestPlugin, LanguageComesFromTheSettingsUnlessTheCommandLineNamesOne) {
  fixtures::WriteBytes(Settings(), "[Orvanta]\nLanguage=spanish\n");
  EXPECT_EQ(Unattended({}).exitCode, 0);
  EXPECT_EQ(ReadLines(Log()).at(0), "parameter 1 spanish");
  // The plug-in appends to its log, so without this removal at(0) would still read the first run's
  // spanish line.
  fs::remove(Log());
  EXPECT_EQ(Unattended({}, "", {"--language", "danish"}).exitCode, 0);
  EXPECT_EQ(ReadLines(Log()).at(0), "parameter 1 danish");
}

// One way a run can go wrong: the plug-in mode, the exit code and message the host must give, and
// a line the plug-in must have logged.
struct FailedRunCase {
  const char* mode;
  int exitCode;
  const char* said;        // in the host's error output
  const char* pluginSaw;   // in the plug-in's log; empty for nothing
};

// gtest prints a parameter through this, so a failure names its mode rather than raw bytes.
void PrintTo(const FailedRunCase& failure, std::ostream* out) { *out << failure.mode; }

class HostFailedRun : public HostWithTestPlugin, public ::testing::WithParamInterface<FailedRunCase> {};

TEST_P(HostFailedRun, ExitCodeAndMessageSayWhatWentWrong) {
  const FailedRunCase& failure = GetParam();
  fixtures::WriteBytes(Document("a.txt"), "cat");
  const HostRun run = Unattended({Document("a.txt")}, failure.mode);
  EXPECT_EQ(run.exitCode, failure.exitCode) << run.errors;
  EXPECT_NE(run.errors.find(failure.said), std::string::npos) << run.errors;
  // No file is processed in any of these modes, so the one file is reported with no result and
  // still holds "cat".
  EXPECT_EQ(run.lines, std::vector<std::string>{Document("a.txt") + ": no result"});
  EXPECT_EQ(fixtures::ReadBytes(Document("a.txt")), "cat");
  const std::vector<std::string> log = ReadLines(Log());
  if (*failure.pluginSaw != '\0') {
    EXPECT_TRUE(Has(log, failure.pluginSaw));
  }
  EXPECT_FALSE(Has(log, "close refused while running"));
  // Even a failed run closes the plug-in window, never while it counts as running, before
  // StartPlugin returns.
  EXPECT_EQ(log.back(), "end");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HostFailedRun,
    ::testing::Values(
        FailedRunCase{"no-start", 4, "Start button is disabled", ""},
        FailedRunCase{"refuse", 4, "answered Start with: Translation table does not exist!", ""},
        FailedRunCase{"end-early", 6, "its window says: Error during opening a Translation Table!", ""},
        FailedRunCase{"table-check", 5, "translation table failed its check", "editor closed"}),
    [](const auto& testCase) {
      // gtest names may hold only letters, digits and underscores, so no-start becomes no_start.
      std::string name = testCase.param.mode;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The host folder gets the real test plug-in, three built variants and a text file, all with the
// .plgn extension; only the first loads.
TEST_F(HostProgramTest, LibrariesThatAreNoPluginsOfThisHostAreIgnored) {
  host_.Put(Plugin("HostTestPlugin"), "HostTestPlugin.plgn");
  host_.Put(Plugin("HostTestWrongMagic"), "WrongMagic.plgn");
  host_.Put(Plugin("HostTestStartless"), "Startless.plgn");
  host_.Put(Plugin("HostTestForeign"), "Foreign.plgn");
  fixtures::WriteBytes(host_.Path() + "/Notes.plgn", "just some text");
  fixtures::WriteBytes(Document("a.txt"), "cat");

  const HostRun run = Unattended({Document("a.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.lines.size(), 1u);
  for (const std::string& ignored :
       {host_.Path() + "/WrongMagic.plgn: magic number 22, not 23",
        host_.Path() + "/Startless.plgn: lacks the exports of a plug-in",
        host_.Path() + "/Foreign.plgn: lacks the exports of a plug-in",
        host_.Path() + "/Notes.plgn: not a library for this machine: not an ELF file"}) {
    // Each rejected file is named in the error output with its reason, while the run still
    // succeeds with the valid plug-in.
    EXPECT_NE(run.errors.find("ignored " + ignored), std::string::npos) << run.errors;
  }

  // Naming the rejected plug-in's title finds nothing, so the host exits with 3 and lists the
  // titles it did find.
  const HostRun wrong = RunProgram(host_.Program(), {"--run-plugin", "Wrong Magic Plugin", "--unattended"},
                                   Variables());
  EXPECT_EQ(wrong.exitCode, 3);
  EXPECT_NE(wrong.errors.find("no plug-in is titled \"Wrong Magic Plugin\"; found: \"Host Test Plugin\""),
            std::string::npos)
      << wrong.errors;
}

class HostRegistryTest : public HostProgramTest {
 protected:
  // The test reads and writes the same registry as the program it runs.
  HostRegistryTest() { ::setenv("ORVANTA_REGISTRY", (temp_ / "registry").c_str(), 1); }
  // Unset again so that the variable does not reach later tests in the same process.
  ~HostRegistryTest() override { ::unsetenv("ORVANTA_REGISTRY"); }

  // Writes a plug-in entry: one key per plug-in under Plugins, with SourceFile1 naming its
  // library. OpenKey's true creates the key. A failed ASSERT here returns only from this helper.
  static void RegisterPlugin(const std::string& key, const std::string& library) {
    vcl::TRegistry registry;
    registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarnel\\OrVNt\\Plugins\\" + key, true));
    registry.WriteString("SourceFile1", library);
  }
};

TEST_F(HostRegistryTest, RegisterWritesWhatTheHostsInstallerWould) {
  const HostRun run = RunProgram(host_.Program(), {"--register"}, Variables());
  ASSERT_EQ(run.exitCode, 0) << run.errors;

  vcl::TRegistry registry;
  registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta"));
  // Installers append their file names to it directly.
  EXPECT_EQ(registry.ReadString("SourceDirectory"), host_.Path() + "/");
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quarnel\\orvnt\\MainProgram"));
  EXPECT_EQ(registry.ReadInteger("VersionHi"), 2);
  EXPECT_EQ(registry.ReadInteger("VersionLo"), 0);

  // Registering again changes nothing.
  EXPECT_EQ(RunProgram(host_.Program(), {"--register"}, Variables()).exitCode, 0);
  // The key opened before is read again after the second run and still gives 2.
  EXPECT_EQ(registry.ReadInteger("VersionHi"), 2);
}

TEST_F(HostRegistryTest, RegisterThatTheRegistryRefusesSaysSo) {
  // A registry folder that cannot be made: a file stands in its place.
  fixtures::WriteBytes(temp_ / "registry", "");
  const HostRun run = RunProgram(host_.Program(), {"--register"}, Variables());
  // A registry that cannot be written gives exit code 7 and a message in the error output.
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_NE(run.errors.find("the registration failed"), std::string::npos) << run.errors;
}

TEST_F(HostRegistryTest, PluginRegisteredOutsideTheHostsFolderIsFound) {
  const std::string elsewhere = temp_ / "installed";
  fs::create_directories(elsewhere);
  fs::copy_file(Plugin("HostTestPlugin"), elsewhere + "/Installed.plgn");
  // Installed.plgn is a copy of the test plug-in outside the host folder, reachable only through
  // the registry. Gone.plgn is registered but never created.
  RegisterPlugin("TestPlugin", elsewhere + "/Installed.plgn");
  RegisterPlugin("Uninstalled", elsewhere + "/Gone.plgn");
  fixtures::WriteBytes(Document("a.txt"), "cat");

  const HostRun run = Unattended({Document("a.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_NE(run.lines[0].find("successful"), std::string::npos);
  EXPECT_NE(run.errors.find("ignored " + elsewhere + "/Gone.plgn: registered as Uninstalled but missing"),
            std::string::npos)
      << run.errors;
}

TEST_F(HostProgramTest, CommandLineThatMakesNoSenseEndsWithUsage) {
  // A language name holding path separators is refused with exit code 2 and the usage text.
  const HostRun run = RunProgram(host_.Program(), {"--language", "../../etc/x"}, Variables());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("not a language name"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("usage: orvanta"), std::string::npos);
}

}  // namespace
