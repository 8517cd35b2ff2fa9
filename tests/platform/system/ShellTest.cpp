/*
 * Tests win::ShellExecute and win::ShellExecuteElevated against a scratch folder. The folder's bin
 * holds argument recorders installed as the elevation command and as xdg-open, and each recorder
 * writes its arguments to the file the record variable names, where AwaitLines reads them back.
 * Members are initialised in declaration order, so scratch exists before the environment overrides
 * that are built from it, and each override lasts for one test. Success is checked as a result
 * above 32, as with the Windows call, and each failure as the SE_ERR code its parametrized case
 * lists.
 */
#include "system/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostTestSupport.h"

namespace {

using hosttest::AwaitLines;
using hosttest::ScopedEnvironment;
using fixtures::TempFolder;
using Lines = std::vector<std::string>;

// A scratch folder with an argument recorder, named both as the elevation
// command and as xdg-open, which write to scratch/record.
class ShellTest : public ::testing::Test {
 protected:
  // The recorders must exist before any test starts a program. setup is the runnable program for
  // the runas cases, unlike document.txt, which the failure cases write without the last flag and
  // which runas refuses with SE_ERR_NOASSOC.
  ShellTest() {
    std::filesystem::create_directories(scratch / "bin");
    hosttest::WriteArgumentRecorder(scratch / "bin/elevate");
    hosttest::WriteArgumentRecorder(scratch / "bin/xdg-open");
    hosttest::WriteFile(scratch / "setup", "#!/bin/sh\n", true);
  }

  std::string Record() const { return scratch / "record"; }

  // Runs ShellExecute with the scratch folder as the current folder, for a
  // file given by a name without a path.
  win::HINSTANCE ExecuteInScratch(const std::string& verb, const std::string& file) {
    const std::filesystem::path before = std::filesystem::current_path();
    // ShellExecute gets a bare name here, so the current folder decides which file it finds. The
    // previous folder is put back afterwards so later steps see the usual one.
    std::filesystem::current_path(scratch.Path());
    const win::HINSTANCE result = win::ShellExecute(verb, file);
    std::filesystem::current_path(before);
    return result;
  }

  TempFolder scratch;
  // These overrides are declared after scratch because their values are paths inside it and
  // members initialise in declaration order.
  ScopedEnvironment record{"RECORD_FILE", Record()};
  ScopedEnvironment elevate{"ORVANTA_ELEVATE", scratch / "bin/elevate"};
  // bin is searched first, so the recorder named xdg-open is found before any other on the system.
  ScopedEnvironment path{"PATH", scratch / "bin" + ":/usr/bin:/bin"};
};

TEST_F(ShellTest, RunAsStartsTheProgramThroughTheElevationCommand) {
  const std::string program = scratch / "setup";
  // The parameters hold quotes, command substitution, a semicolon and backticks. The expected list
  // shows them split only on spaces outside double quotes, with the double quotes of "two words"
  // removed and the single quotes and everything else passed literally.
  EXPECT_GT(win::ShellExecute("runas", program, R"(--install "two words" $(touch x);y 'q' `id`)"),
            32);
  // No shell saw the parameters: every one arrives as it was written.
  EXPECT_EQ(AwaitLines(Record()),
            (Lines{program, "--install", "two words", "$(touch", "x);y", "'q'", "`id`"}));
}

TEST_F(ShellTest, RunAsWithoutParametersPassesOnlyTheProgram) {
  const std::string program = scratch / "setup";
  // The verb is matched without regard to case, so RunAs works like runas.
  EXPECT_GT(win::ShellExecute("RunAs", program), 32);
  EXPECT_EQ(AwaitLines(Record()), (Lines{program}));
}

TEST_F(ShellTest, RunAsTakesTheProgramWithItsFullPath) {
  // A bare name is resolved against the current folder, and the recorder receives the absolute
  // path, not the name given.
  EXPECT_GT(ExecuteInScratch("runas", "setup"), 32);
  EXPECT_EQ(AwaitLines(Record()), (Lines{scratch / "setup"}));
}

// The elevation command's own exit code reaches the starter, the moment
// it ends: a refused elevation is seen at once.
TEST_F(ShellTest, AnElevatedChildTellsHowTheElevationCommandEnded) {
  const std::string program = scratch / "setup";
  // Each pass rewrites the elevation command to exit with code, first 0 and then 126, so the
  // status seen through child must follow the script. The script echoes all its arguments on one
  // line, hence the single joined line expected.
  for (const int code : {0, 126}) {
    SCOPED_TRACE(code);
    hosttest::WriteFile(scratch / "bin/elevate",
                        "#!/bin/sh\necho \"$@\" > \"$RECORD_FILE\"\nexit " + std::to_string(code) + "\n", true);
    win::ElevatedProcess child;
    ASSERT_GT(win::ShellExecuteElevated(program, "--unattended", child), 32);
    EXPECT_EQ(child.WaitForExit(), code);
    EXPECT_EQ(child.ExitCode(), code);
    EXPECT_EQ(AwaitLines(Record()), (Lines{program + " --unattended"}));
    // Removing the record keeps the next pass from reading this pass's line.
    std::filesystem::remove(Record());
  }
  win::ElevatedProcess none;
  // A missing program fails before anything starts: the child then has no exit code, and
  // WaitForExit answers -1.
  EXPECT_EQ(win::ShellExecuteElevated(scratch / "no-setup", "", none), win::SE_ERR_FNF);
  EXPECT_EQ(none.ExitCode(), std::nullopt);
  EXPECT_EQ(none.WaitForExit(), -1);
  // With the elevation variable naming no file, a call for an existing program answers
  // SE_ERR_ACCESSDENIED.
  ScopedEnvironment missing{"ORVANTA_ELEVATE", "/nonexistent/elevate"};
  EXPECT_EQ(win::ShellExecuteElevated(program, "", none), win::SE_ERR_ACCESSDENIED);
}

// One failure scenario: a name for the test, the verb, a file inside scratch (empty for no file at
// all), an optional replacement for the elevation command, and the code expected back.
struct FailureCase {
  const char* what;
  const char* verb;
  const char* file;  // inside the scratch folder
  std::optional<const char*> elevate;
  win::HINSTANCE expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FailureCase& param, std::ostream* out) { *out << param.what; }

class ShellFailureTest : public ShellTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShellFailureTest, AnswersTheWindowsCode) {
  const FailureCase& failure = GetParam();
  hosttest::WriteFile(scratch / "document.txt", "text");
  std::optional<ScopedEnvironment> otherElevate;
  // The replacement lives only for this test; the optional stays empty when the case keeps the
  // fixture's elevation command.
  if (failure.elevate) otherElevate.emplace("ORVANTA_ELEVATE", *failure.elevate);
  // An empty file field is passed as an empty string rather than being joined to the scratch
  // folder, which is what the EmptyFile case checks.
  const std::string file = *failure.file == '\0' ? std::string() : scratch / failure.file;
  EXPECT_EQ(win::ShellExecute(failure.verb, file), failure.expected);
}

// The lambda makes each case's what field the test's parameter name. A missing folder answers
// SE_ERR_PNF where a missing file in an existing folder answers SE_ERR_FNF.
INSTANTIATE_TEST_SUITE_P(
    Failures, ShellFailureTest,
    ::testing::Values(
        FailureCase{"RunAsMissingProgram", "runas", "no-setup", std::nullopt, win::SE_ERR_FNF},
        FailureCase{"RunAsMissingFolder", "runas", "nowhere/setup", std::nullopt, win::SE_ERR_PNF},
        FailureCase{"RunAsDocument", "runas", "document.txt", std::nullopt, win::SE_ERR_NOASSOC},
        FailureCase{"RunAsNoElevationCommand", "runas", "setup", "/nonexistent/elevate",
                    win::SE_ERR_ACCESSDENIED},
        FailureCase{"OpenMissingDocument", "open", "missing.txt", std::nullopt, win::SE_ERR_FNF},
        FailureCase{"OpenMissingFolder", "open", "nowhere/missing.txt", std::nullopt,
                    win::SE_ERR_PNF},
        FailureCase{"EmptyFile", "open", "", std::nullopt, win::SE_ERR_FNF},
        FailureCase{"UnknownVerb", "print", "document.txt", std::nullopt, win::SE_ERR_NOASSOC}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.what; });

TEST_F(ShellTest, OpenHandsADocumentToXdgOpen) {
  const std::string document = scratch / "Fennick_Excel.chm";
  hosttest::WriteFile(document, "help");
  EXPECT_GT(win::ShellExecute("open", document), 32);
  EXPECT_EQ(AwaitLines(Record()), (Lines{document}));
}

TEST_F(ShellTest, OpenGivesADocumentNamedLikeAnOptionWithItsFullPath) {
  hosttest::WriteFile(scratch / "--help", "not an option");
  // An empty verb acts as open. The document's name starts with two dashes, and the recorder must
  // get the full path rather than a bare --help.
  EXPECT_GT(ExecuteInScratch("", "--help"), 32);
  EXPECT_EQ(AwaitLines(Record()), (Lines{scratch / "--help"}));
}

TEST_F(ShellTest, OpenHandsAWebAddressToXdgOpenUnchanged) {
  const std::string address = "https://www.example.com/download/orvanta.zip?lang=en&x=1";
  EXPECT_GT(win::ShellExecute("Open", address), 32);
  EXPECT_EQ(AwaitLines(Record()), (Lines{address}));
}

TEST_F(ShellTest, OpenWithoutXdgOpenHasNoAssociation) {
  std::filesystem::create_directories(scratch / "empty");
  // PATH holds only an empty folder, so no xdg-open can be found and open reports no association.
  ScopedEnvironment bare("PATH", scratch / "empty");
  hosttest::WriteFile(scratch / "document.txt", "text");
  EXPECT_EQ(win::ShellExecute("open", scratch / "document.txt"), win::SE_ERR_NOASSOC);
}

}  // namespace
