// The host program over the real plug-in, as a process of its own: the
// demo's sample workbooks run unattended, the written workbooks read back
// with openpyxl, and a language handed over by the host changing the
// plug-in's texts.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "HostProgram.h"
#include "OtherReaders.h"

namespace {

namespace fs = std::filesystem;
using host_testing::BinaryFolder;
using host_testing::Environment;
using host_testing::HostFolder;
using host_testing::HostRun;
using host_testing::RunProgram;

// The title passed to --run-plugin in every run of this file.
constexpr char kPlugin[] = "Fennick for MS Excel";

// Made once for these tests by tools/demo_workbooks.py.
std::string Made(const std::string& name) { return std::string(HOST_TEST_WORKBOOKS) + "/" + name; }

// The line of the run's output that is about the file.
std::string LineFor(const std::vector<std::string>& lines, const std::string& path) {
  // Returns the rest of the first line that starts with the path and ": "; for example "/w/a.xlsx:
  // successful" gives "successful".
  for (const std::string& line : lines) {
    if (line.rfind(path + ": ", 0) == 0) return line.substr(path.size() + 2);
  }
  // The placeholder makes a failure message show that no line was found.
  return "(no line)";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// openpyxl's reading of one cell, as "TYPE REPR"; "(none)" when empty.
std::string CellRead(const std::vector<std::string>& facts, const std::string& where) {
  // For example, where "Summary!A1" gives the prefix "cell Summary!A1 ", a fact "cell Summary!A1 s
  // 'x'" returns "s 'x'".
  const std::string prefix = "cell " + where + " ";
  for (const std::string& fact : facts) {
    if (fact.rfind(prefix, 0) == 0) return fact.substr(prefix.size());
  }
  return "(none)";
}

class RealPluginTest : public ::testing::Test {
 protected:
  RealPluginTest() {
    // Puts the built library into the host's folder, where the host finds its plug-ins.
    host_.LinkFromBin("FNForMsExcel.plgn");
    fs::create_directories(Work());
    for (const auto& sample : fs::directory_iterator(Made("samples"))) {
      fs::copy_file(sample.path(), Work() + "/" + sample.path().filename().string());
    }
    ::chmod((Work() + "/read-only.xlsx").c_str(), 0444);
    fixtures::WriteBytes(temp_ / "ovt.ini", "[Fennick_MS_EXCEL]\nTableFile=" + Made("table/table.xlsx") +
                                                "\nSearchControlWord=0\n");
    // A failure is recorded here, but setup still goes on.
    const HostRun registered = RunProgram(BinaryFolder() + "/fennick-register-spreadsheet", {}, Variables());
    EXPECT_EQ(registered.exitCode, 0) << registered.errors;
  }

  std::string Work() const { return temp_ / "workbooks"; }
  std::string File(const std::string& name) const { return Work() + "/" + name; }

  Environment Variables() const {
    return {{"ORVANTA_REGISTRY", temp_ / "registry"}, {"XDG_CONFIG_HOME", temp_ / "config"}};
  }

  // The fixed arguments come first, then the options, then the files, so the files always end the
  // command line.
  HostRun Run(std::vector<std::string> options, const std::vector<std::string>& files) const {
    std::vector<std::string> arguments = {"--settings", temp_ / "ovt.ini", "--run-plugin", kPlugin, "--unattended"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunProgram(host_.Program(), arguments, Variables());
  }

  std::vector<std::string> AllSamples() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Work())) files.push_back(entry.path().string());
    // directory_iterator gives no fixed order, so the list is sorted to keep runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
  }

  fixtures::TempFolder temp_;
  // Declared after temp_, because host_ is built on temp_'s path.
  HostFolder host_{temp_ / "host"};
};

TEST_F(RealPluginTest, SamplesAreReplacedBackedUpAndEachReported) {
  const std::vector<std::string> samples = AllSamples();
  const HostRun run = Run({"--screenshots", host_testing::ScreenshotFolder("host-real-plugin")}, samples);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The run must print one line for each sample, whatever its outcome.
  ASSERT_EQ(run.lines.size(), samples.size()) << run.errors;

  // These four workbooks must be changed with flags 0x52, and each must gain a .bak backup.
  for (const char* changed : {"report.xlsx", "links.xlsx", "rich-text.xlsx", "locked-sheet.xlsx"}) {
    const std::string line = LineFor(run.lines, File(changed));
    EXPECT_TRUE(line.rfind("successful (flags 0x52)", 0) == 0) << changed << ": " << line;
    EXPECT_TRUE(fs::exists(File(std::string(changed) + ".bak"))) << changed;
  }
  // cat (twice, and in "Cats" twice, found without regard to case), colour
  // twice and Old Street once.
  EXPECT_TRUE(Contains(LineFor(run.lines, File("report.xlsx")), ", 7 matches")) << LineFor(run.lines, File("report.xlsx"));
  // The read-only workbook reports flags 0x12 and is left as it was.
  EXPECT_TRUE(Contains(LineFor(run.lines, File("read-only.xlsx")), "protected from changes (flags 0x12)"));
  EXPECT_TRUE(Contains(LineFor(run.lines, File("broken.xlsx")), "failed (flags 0x82)"));
  EXPECT_TRUE(Contains(LineFor(run.lines, File("notes.txt")), "plug-in status \"not supported\""));
  // A file that was not written gets no backup.
  for (const char* untouched : {"read-only.xlsx", "broken.xlsx", "notes.txt"}) {
    EXPECT_FALSE(fs::exists(File(std::string(untouched) + ".bak"))) << untouched;
  }

  // openpyxl facts mark text cells with s and formulas with f, each followed by the value's repr.
  const auto report = fixtures::OpenpyxlFacts(File("report.xlsx"));
  EXPECT_EQ(CellRead(report, "Summary!A1"), "s 'The dog report'");
  EXPECT_EQ(CellRead(report, "Summary!A2"), "s 'Favourite color: grey'");
  EXPECT_EQ(CellRead(report, "Summary!A3"), "s 'Address: 12 New Street'");
  EXPECT_EQ(CellRead(report, "Summary!A5"), "s 'dogs seen'");
  // The formula must survive the rewrite unchanged.
  EXPECT_EQ(CellRead(report, "Summary!B7"), "f '=SUM(B5:B6)'");
  EXPECT_EQ(CellRead(report, "Notes!A1"), "s 'Every dog had a color of its own.'");
  // The backup still holds the text from before the run.
  const auto backup = fixtures::OpenpyxlFacts(File("report.xlsx.bak"));
  EXPECT_EQ(CellRead(backup, "Summary!A1"), "s 'The cat report'");

  const auto links = fixtures::OpenpyxlFacts(File("links.xlsx"));
  EXPECT_EQ(CellRead(links, "Links!A1"), "s 'dog pictures'");
  // The displayed text changes, but the hyperlink target keeps "cat"; a nonzero count counts as
  // true.
  EXPECT_TRUE(std::count(links.begin(), links.end(), "link Links!A1 target=https://example.com/cat location=None"));

  // The rich-text workbook is read through LibreOffice instead of openpyxl.
  const auto rich = fixtures::LibreOfficeFacts(File("rich-text.xlsx"));
  EXPECT_NE(std::find_if(rich.begin(), rich.end(),
                         [](const std::string& fact) { return Contains(fact, "The black dog sat in the color of the night."); }),
            rich.end());

  const auto locked = fixtures::OpenpyxlFacts(File("locked-sheet.xlsx"));
  EXPECT_EQ(CellRead(locked, "Open!A1"), "s 'a dog on the open sheet'");
  // Text on the locked sheet stays unchanged, while the open sheet is rewritten.
  EXPECT_EQ(CellRead(locked, "Locked!A1"), "s 'a cat on the locked sheet'");
}

TEST_F(RealPluginTest, LanguageHandedOverByTheHostChangesThePluginsTexts) {
  // Ids 211 ("successful") and 302 (the Start button), in a language file
  // beside the host, where the plug-in looks for it.
  fixtures::WriteBytes(host_.Path() + "/fennick_excel_testish.lnm",
                       "********\r\n211=geschafft\r\n302=&Los\r\n********\r\n");
  const std::string screenshots = host_testing::ScreenshotFolder("host-real-plugin-language");
  // With --language testish the plug-in is expected to use fennick_excel_testish.lnm, so status id
  // 211 reads "geschafft".
  const HostRun run = Run({"--language", "testish", "--screenshots", screenshots}, {File("report.xlsx")});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(Contains(LineFor(run.lines, File("report.xlsx")), "plug-in status \"geschafft\""))
      << LineFor(run.lines, File("report.xlsx"));

  // Without the language the plug-in's own words come back.
  fs::remove(File("report.xlsx.bak"));
  // The backup is removed and the sample copied back, so the second run starts from the same files
  // as the first.
  fs::copy_file(Made("samples/report.xlsx"), File("report.xlsx"), fs::copy_options::overwrite_existing);
  // With no --language option, the default "successful" text is expected.
  const HostRun english = Run({}, {File("report.xlsx")});
  ASSERT_EQ(english.exitCode, 0) << english.errors;
  EXPECT_TRUE(Contains(LineFor(english.lines, File("report.xlsx")), "plug-in status \"successful\""));
}

TEST_F(RealPluginTest, TableThatFailsItsCheckEndsTheRunWithItsOwnExitCode) {
  // A find text whose characters mix two font colours.
  fixtures::WriteBytes(temp_ / "ovt.ini", "[Fennick_MS_EXCEL]\nTableFile=" + Made("table/faulty-table.xlsx") +
                                              "\nSearchControlWord=0\n");
  const HostRun run = Run({}, {File("report.xlsx")});
  // A faulty table ends the run with exit code 5 and a message on the error output.
  EXPECT_EQ(run.exitCode, 5) << run.errors;
  EXPECT_TRUE(Contains(run.errors, "translation table failed its check")) << run.errors;
  // The file still gets exactly one line, "no result", and no backup is written.
  EXPECT_EQ(run.lines, std::vector<std::string>{File("report.xlsx") + ": no result"});
  EXPECT_FALSE(fs::exists(File("report.xlsx.bak")));
}

}  // namespace
