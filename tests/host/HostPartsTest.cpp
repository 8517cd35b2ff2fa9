// The host's parts that need no plug-in run: the command line, the file
// list's hand-out order, the lines it prints, the catalog of plug-ins.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "HostCommandLine.h"
#include "HostFileList.h"
#include "HostProtocol.h"
#include "HostResults.h"
#include "HostSettings.h"
#include "PluginCatalog.h"
#include "vcl/TRegistry.h"

namespace {

namespace fs = std::filesystem;
using namespace host;

// One refused command line and the exact error text it must produce.
struct BadLine {
  std::vector<std::string> arguments;
  const char* error;
};

TEST(HostCommandLine, RefusesWhatMakesNoSense) {
  const std::vector<BadLine> cases = {
      {{"--unattended"}, "--unattended needs --run-plugin"},
      {{"--run-plugin"}, "--run-plugin needs a value"},
      {{"--language", "../x"}, "not a language name: ../x"},
      {{"--language", "de/fr"}, "not a language name: de/fr"},
      {{"--screenshots", "/tmp/s", "--run-plugin", "T"}, "--screenshots needs --unattended"},
      {{"--register", "a.xlsx"}, "--register takes no files and no plug-in"},
      {{"--verbose"}, "unknown option --verbose"},
  };
  for (const BadLine& bad : cases) {
    std::string error;
    // Each case must fail and set exactly its own error; the first argument labels a failure.
    EXPECT_FALSE(ParseHostCommandLine(bad.arguments, error)) << bad.arguments.front();
    EXPECT_EQ(error, bad.error);
  }
}

TEST(HostCommandLine, TakesFilesOptionsAndFilesAfterTheEndOfOptions) {
  std::string error;
  // Files are collected in order from before and after the options, and after "--" an argument
  // that looks like an option is a file.
  const auto line = ParseHostCommandLine(
      {"a.xlsx", "--language", "german", "--run-plugin", "Some Title", "--unattended",
       "--settings", "/s/ovt.ini", "--", "--odd-name.xlsx"},
      error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->files, (std::vector<std::string>{"a.xlsx", "--odd-name.xlsx"}));
  EXPECT_EQ(line->language, "german");
  EXPECT_EQ(line->runPlugin, "Some Title");
  EXPECT_TRUE(line->unattended);
  EXPECT_EQ(line->settingsFile, "/s/ovt.ini");
  // An empty language is the plug-ins' own texts, not an error.
  const auto english = ParseHostCommandLine({"--language", ""}, error);
  ASSERT_TRUE(english);
  EXPECT_EQ(english->language, "");
}

TEST(HostCommandLine, LanguageNamesArePlainNames) {
  // Dots and hyphens inside a name and non-ASCII letters are allowed; empty names, path separators
  // of either kind, a leading dot and spaces are not.
  for (const char* good : {"german", "Hungarian", "pt-BR", "german.txt", "français"}) {
    EXPECT_TRUE(IsLanguageName(good)) << good;
  }
  for (const char* bad : {"", "..", "../german", "a/b", ".hidden", "a b", "x\\y"}) {
    EXPECT_FALSE(IsLanguageName(bad)) << bad;
  }
}

TEST(HostFileList, HandsOutTheChosenFilesInOrderAndPairsEachResultWithTheFileInWork) {
  fixtures::TempFolder folder;
  fixtures::WriteBytes(folder / "a.xlsx", "12345");
  fs::create_directory(folder / "sub");
  HostFileList files;
  EXPECT_TRUE(files.Add(folder / "a.xlsx"));
  EXPECT_TRUE(files.Add(folder / "sub/"));
  EXPECT_TRUE(files.Add(folder / "b.xlsx"));
  EXPECT_TRUE(files.Add(folder / "c.xlsx"));
  // Paths are compared after normalising, so sub/../a.xlsx is a.xlsx again and Add refuses it.
  EXPECT_FALSE(files.Add(folder / "sub/../a.xlsx"));  // the same file
  // A trailing slash is dropped from the stored path.
  EXPECT_EQ(files.Files()[1].path, folder / "sub");

  // Indexes 0 to 2 are chosen; c.xlsx at index 3 stays out of the run.
  files.BeginRun({0, 1, 2});
  EXPECT_FALSE(files.TakeResult(0x52, 9));  // nothing in work yet
  EXPECT_EQ(files.HandOutNext(), 0u);
  // The size before is taken at hand-out: the five bytes of "12345".
  EXPECT_EQ(files.Files()[0].sizeBefore, 5);
  // TakeResult pairs the flags and new size with the file in work and returns that file's index.
  EXPECT_EQ(files.TakeResult(0x52, 7), 0u);
  EXPECT_EQ(files.HandOutNext(), 1u);
  EXPECT_TRUE(files.Files()[1].folder);
  // The folder gets no result: the next request passes it over.
  EXPECT_EQ(files.HandOutNext(), 2u);
  EXPECT_EQ(files.Files()[1].state, FileState::PassedOver);
  files.EndRun();  // the run ended while b.xlsx was in work

  EXPECT_EQ(files.Files()[0].state, FileState::Done);
  EXPECT_EQ(files.Files()[0].newSize, 7);
  // b.xlsx was handed out but got no result before EndRun.
  EXPECT_EQ(files.Files()[2].state, FileState::NoResult);
  EXPECT_EQ(files.Files()[3].state, FileState::Listed);  // not chosen
  EXPECT_EQ(files.RunFiles(), (std::vector<std::size_t>{0, 1, 2}));

  // A new run forgets the old results.
  files.BeginRun({});
  EXPECT_EQ(files.Files()[0].state, FileState::Waiting);
  EXPECT_EQ(files.RunFiles().size(), 4u);
}

TEST(HostFileList, SplitPathsComeBackWholeThroughTheProtocol) {
  // Covers a nested folder, a file at the root and a path with spaces and non-ASCII letters; the
  // folder part carries no trailing slash.
  for (const std::string path : {"/home/user/book.xlsx", "/book.xlsx", "/a b/ü/c.xlsx"}) {
    const SplitPath split = SplitForPlugin(path);
    EXPECT_TRUE(split.folder.empty() || split.folder.back() != '/') << path;
    // The item holds pointers into split, which lives to the end of the loop body.
    const THostFileItem item{split.name.c_str(), split.folder.c_str()};
    EXPECT_EQ(HostFilePath(item), path);
  }
}

TEST(HostResults, LineShowsTheSizeAfterOnlyWhenTheRecordReportsOne) {
  HostFile file;
  file.path = "/w/a.xlsx";
  file.state = FileState::Done;
  file.sizeBefore = 1200;
  file.newSize = 999;  // the size of the file before it, which a failure leaves
  file.flags = 0x82;
  // Flags 0x82 read as a failure, and the new size shows as ? even though newSize is set.
  EXPECT_EQ(ResultLine(file), "/w/a.xlsx: failed (flags 0x82), size 1200 -> ? bytes, matches not shown by the plug-in");
  file.flags = 0x52;
  file.newSize = 1250;
  file.matches = 1;
  file.shownStatus = "successful";
  // One match is written in the singular, and the plug-in's own status is quoted.
  EXPECT_EQ(ResultLine(file),
            "/w/a.xlsx: successful (flags 0x52), size 1200 -> 1250 bytes, 1 match, plug-in status \"successful\"");
  file.flags = 0x13;
  EXPECT_EQ(ResultWords(file.flags), "unknown result");
  file.state = FileState::NoResult;
  // A file with no result gets only its path and "no result".
  EXPECT_EQ(ResultLine(file), "/w/a.xlsx: no result");
}

TEST(HostSettings, LanguagesAreNamedByTheirFilesAndASavedLanguageReadsBack) {
  fixtures::TempFolder folder;
  for (const char* name : {"fennick_excel_german.lnm", "other_plugin_german.lnm",
                           "fennick_excel_spanish.lnm", "readme.txt", "fennick_excel_.lnm"}) {
    fixtures::WriteBytes(folder / name, "");
  }
  // Only files with this plug-in's prefix and a non-empty language count: the other plug-in's
  // file, the text file and the one with nothing between prefix and extension are left out.
  EXPECT_EQ(LanguagesInFolder(folder.Path()), (std::vector<std::string>{"german", "spanish"}));

  HostSettings settings(folder / "ovt.ini");
  EXPECT_EQ(settings.Language(), "");
  ASSERT_TRUE(settings.SaveLanguage("danish"));
  // A fresh HostSettings on the same file reads the saved value back.
  EXPECT_EQ(HostSettings(folder / "ovt.ini").Language(), "danish");
  // A hand-edited value that would name another folder is no language.
  fixtures::WriteBytes(folder / "ovt.ini", "[Orvanta]\nLanguage=../../x\n");
  EXPECT_EQ(settings.Language(), "");
}

class PluginCatalogTest : public ::testing::Test {
 protected:
  // The environment variable set here names a folder inside the test's temporary folder, and is
  // removed when the test ends.
  PluginCatalogTest() { ::setenv("ORVANTA_REGISTRY", (folder_ / "registry").c_str(), 1); }
  ~PluginCatalogTest() override { ::unsetenv("ORVANTA_REGISTRY"); }

  static std::string TestPlugin(const std::string& name) {
    // The test plug-ins lie in the folder that HOST_TEST_PLUGINS names, under the .plgn extension.
    return std::string(HOST_TEST_PLUGINS) + "/" + name + ".plgn";
  }

  fixtures::TempFolder folder_;
};

// Test.plgn is found twice, by the folder scan and through the registry under a path with "/./",
// and must count once; the title lookup is case-sensitive.
TEST_F(PluginCatalogTest, EachLibraryCountsOnceHoweverItWasFound) {
  const std::string library = folder_ / "Test.plgn";
  fs::copy_file(TestPlugin("HostTestPlugin"), library);
  fs::copy_file(TestPlugin("HostTestWrongMagic"), folder_ / "Wrong.plgn");
  vcl::TRegistry registry;
  registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quarnel\\OrVNt\\Plugins\\Same", true));
  registry.WriteString("SourceFile1", folder_.Path() + "/./Test.plgn");
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quarnel\\OrVNt\\Plugins\\Nameless", true));
  registry.WriteInteger("VersionPlgnHi", 2);

  PluginCatalog catalog;
  catalog.Discover(folder_.Path());
  ASSERT_EQ(catalog.Plugins().size(), 1u);
  EXPECT_EQ(catalog.Plugins()[0]->Title(), "Host Test Plugin");
  EXPECT_EQ(catalog.Plugins()[0]->Info(), 2);
  EXPECT_EQ(catalog.FindByTitle("Host Test Plugin"), catalog.Plugins()[0].get());
  EXPECT_EQ(catalog.FindByTitle("host test plugin"), nullptr);
  // The wrong-magic file comes first, then the registry entry that names no SourceFile.
  ASSERT_EQ(catalog.Ignored().size(), 2u);
  EXPECT_EQ(catalog.Ignored()[0].path, folder_ / "Wrong.plgn");
  EXPECT_EQ(catalog.Ignored()[1].reason, "names no library");
}

// Damaged plug-in files as a killed copy, a failed download or a wrong
// build leave them: each is named with what is wrong and never reaches the
// loader, and the good plug-in beside them still loads.
struct DamagedPlugin {
  const char* name;
  std::function<std::string(const std::string& good)> bytes;
  const char* reason;
};

// Keeps the length as long as the patch fits inside the bytes.
std::string Patched(std::string bytes, std::size_t offset, std::string_view with) {
  bytes.replace(offset, with.size(), with);
  return bytes;
}

TEST_F(PluginCatalogTest, DamagedLibrariesAreSkippedWithTheirReasonAndTheGoodOneLoads) {
  const std::string good = fixtures::ReadBytes(TestPlugin("HostTestPlugin"));
  // More than 64 KiB, so the 4096-byte cut is truly short of the whole file.
  ASSERT_GT(good.size(), 65536u);
  // The patches follow the ELF header layout: byte 4 holds the class, the two bytes at 16 the
  // object type and the two at 18 the machine.
  const std::vector<DamagedPlugin> cases = {
      {"Empty.plgn", [](const std::string&) { return std::string(); }, "empty (0 bytes)"},
      {"Text.plgn", [](const std::string&) { return std::string("MZ not a library at all\n"); },
       "not an ELF file"},
      {"Header.plgn", [](const std::string& g) { return g.substr(0, 20); },
       "cut short: 20 bytes, shorter than an ELF header"},
      {"Half.plgn", [](const std::string& g) { return g.substr(0, 4096); }, "cut short: 4096 bytes"},
      {"Arm.plgn", [](const std::string& g) { return Patched(g, 18, std::string("\xb7\x00", 2)); },
       "an ELF file for another kind of machine"},
      {"Class32.plgn", [](const std::string& g) { return Patched(g, 4, "\x01"); },
       "an ELF file for another kind of machine"},
      {"Program.plgn", [](const std::string& g) { return Patched(g, 16, std::string("\x02\x00", 2)); },
       "an ELF file but no shared library"},
  };
  fs::copy_file(TestPlugin("HostTestPlugin"), folder_ / "Good.plgn");
  // Each damaged file lies beside Good.plgn in the same folder scan.
  for (const DamagedPlugin& damaged : cases) fixtures::WriteBytes(folder_ / damaged.name, damaged.bytes(good));

  PluginCatalog catalog;
  catalog.Discover(folder_.Path());
  ASSERT_EQ(catalog.Plugins().size(), 1u);
  EXPECT_EQ(catalog.Plugins()[0]->Path(), folder_ / "Good.plgn");
  for (const DamagedPlugin& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    const auto ignored = std::find_if(catalog.Ignored().begin(), catalog.Ignored().end(),
                                      [&](const IgnoredLibrary& i) { return i.path == folder_ / damaged.name; });
    ASSERT_NE(ignored, catalog.Ignored().end());
    // rfind at position 0 is a starts-with test: each reason is the common prefix followed by the
    // case's own words.
    EXPECT_EQ(ignored->reason.rfind(std::string("not a library for this machine: ") + damaged.reason, 0), 0u)
        << ignored->reason;
  }
}

}  // namespace
