// How the converter treats its helper and LibreOffice, with stand-ins for
// them (fake_libreoffice_helper.py, and a fake office program beside our own
// helper): one start for many files, a hung conversion ended and the next
// file served by a new start, clear errors, nothing left running.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "ScopedVariable.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "legacy/LibreOfficeConverter.h"

namespace sheet {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

pid_t PidIn(const std::string& file) {
  std::ifstream in(file);
  pid_t pid = -1;
  in >> pid;
  return pid;
}

// Gone, or only a zombie that nobody reaped yet.
bool ProcessGone(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip;
  std::string state;
  stat >> skip >> skip >> state;
  return state == "Z";
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The message of the automation error that `step` raises ("" when none).
std::string ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const ole::AutomationError& error) {
    return error.what();
  }
  return "";
}

void WriteProgram(const std::string& path, const std::string& text) {
  fixtures::WriteBytes(path, text);
  ::chmod(path.c_str(), 0755);
}

class ConverterTest : public testing::Test {
 protected:
  ConverterTest() { fs::create_directories(temporary_); }

  // Limits far above what the stand-in takes even on a loaded machine; only
  // the case of a hung conversion waits out a short one.
  ConverterOptions Fake(const std::string& mode, std::chrono::milliseconds conversionLimit = 60s) const {
    ConverterOptions options;
    options.startLimit = 60s;
    options.conversionLimit = conversionLimit;
    options.helper = {"/usr/bin/python3", test::FixtureScript("fake_libreoffice_helper.py"), mode,
                      folder_.Path()};
    return options;
  }

  // The converters' private folders in the temporary folder.
  std::vector<fs::path> PrivateFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(temporary_)) folders.push_back(entry.path());
    return folders;
  }

  // A folder with an "soffice" launcher and the "soffice.bin" beside it
  // that the converter starts; `serving` is what the office does in place
  // of listening for a connection.
  std::string FakeOfficeFolder(const std::string& serving) const {
    const std::string bin = folder_ / "office";
    fs::create_directories(bin);
    WriteProgram(bin + "/soffice", "#!/bin/sh\nexit 1\n");
    WriteProgram(bin + "/soffice.bin",
                 "#!/bin/sh\n"
                 "case \"$*\" in *--terminate_after_init*) exit 0;; esac\n" + serving);
    return bin;
  }

  fixtures::TempFolder folder_;
  std::string temporary_ = folder_ / "tmp";
  fixtures::ScopedVariable tmpdir_{"TMPDIR", temporary_};
};

TEST_F(ConverterTest, OneStartServesEveryFileInAPrivateFolder) {
  {
    LibreOfficeConverter converter(Fake("copy"));
    for (int k = 0; k < 5; ++k) {
      const std::string bytes = "workbook " + std::to_string(k);
      EXPECT_EQ(*converter.ToPackage(bytes), bytes);
      EXPECT_EQ(*converter.ToLegacy(bytes), bytes);
    }
    EXPECT_EQ(converter.Starts(), 1);
    const std::vector<fs::path> folders = PrivateFolders();
    ASSERT_EQ(folders.size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(folders.front().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // What a conversion wrote is gone once it is done.
    EXPECT_TRUE(fs::is_empty(folders.front()));
  }
  EXPECT_TRUE(PrivateFolders().empty());
  EXPECT_TRUE(ProcessGone(PidIn(folder_ / "helper-1.pid")));
}

TEST_F(ConverterTest, HungConversionIsEndedWithItsGroupAndTheNextFileStartsAgain) {
  // The limit also bounds the conversion after the restart, a copy that
  // takes milliseconds: it is kept well above that.
  LibreOfficeConverter converter(Fake("hang-first", 3s));
  EXPECT_NE(ErrorOf([&] { converter.ToPackage("first"); })
                .find("LibreOffice did not convert the workbook within 3 seconds"),
            std::string::npos);
  EXPECT_TRUE(Eventually([&] { return ProcessGone(PidIn(folder_ / "helper-1.pid")); }, 5s));
  EXPECT_TRUE(Eventually([&] { return ProcessGone(PidIn(folder_ / "child.pid")); }, 5s))
      << "what the helper started goes with it";
  EXPECT_EQ(*converter.ToPackage("second"), "second");
  EXPECT_EQ(converter.Starts(), 2);
}

TEST_F(ConverterTest, FileThatLibreOfficeCannotReadFailsAloneAndLibreOfficeStays) {
  LibreOfficeConverter converter(Fake("refuse"));
  for (int k = 0; k < 2; ++k) {
    EXPECT_NE(ErrorOf([&] { converter.ToPackage("x"); })
                  .find("LibreOffice could not convert the workbook: cannot read this"),
              std::string::npos);
  }
  EXPECT_EQ(converter.Starts(), 1);
}

TEST_F(ConverterTest, HelperKilledWhileIdleIsReplacedBeforeTheNextFile) {
  LibreOfficeConverter converter(Fake("copy"));
  EXPECT_EQ(*converter.ToPackage("one"), "one");
  ASSERT_EQ(::kill(PidIn(folder_ / "helper-1.pid"), SIGKILL), 0);
  ASSERT_TRUE(Eventually([&] { return ProcessGone(PidIn(folder_ / "helper-1.pid")); }, 5s));
  EXPECT_EQ(*converter.ToPackage("two"), "two");
  EXPECT_EQ(converter.Starts(), 2);
}

TEST_F(ConverterTest, StartThatFailsSaysWhyAndHowToInstallAndIsTriedAgain) {
  LibreOfficeConverter converter(Fake("no-office"));
  const std::string message = ErrorOf([&] { converter.ToPackage("x"); });
  EXPECT_NE(message.find("LibreOffice cannot be started: no office here"), std::string::npos) << message;
  EXPECT_NE(message.find("libreoffice-calc-nogui and python3-uno"), std::string::npos) << message;
  EXPECT_NE(ErrorOf([&] { converter.ToPackage("x"); }), "");
  EXPECT_EQ(converter.Starts(), 2);
}

TEST_F(ConverterTest, StartThatNeverAnswersIsEnded) {
  ConverterOptions options;
  options.startLimit = 3s;
  options.helper = {"/bin/sh", "-c", "echo $$ > '" + folder_ / "helper-1.pid" + "'; exec /bin/sleep 3600"};
  LibreOfficeConverter converter(options);
  EXPECT_NE(ErrorOf([&] { converter.ToPackage("x"); }).find("LibreOffice did not start within 3 seconds"),
            std::string::npos);
  EXPECT_TRUE(Eventually([&] { return ProcessGone(PidIn(folder_ / "helper-1.pid")); }, 5s));
}

TEST_F(ConverterTest, WithoutLibreOfficeTheErrorSaysHowToInstallIt) {
  fs::create_directories(folder_ / "empty");
  const fixtures::ScopedVariable path("PATH", folder_ / "empty");
  LibreOfficeConverter converter(Fake("copy"));
  const std::string message = ErrorOf([&] { converter.ToPackage("x"); });
  EXPECT_NE(message.find("needs LibreOffice, which is not installed"), std::string::npos) << message;
  EXPECT_NE(message.find("install the Debian packages libreoffice-calc-nogui and python3-uno"),
            std::string::npos)
      << message;
  EXPECT_EQ(converter.Starts(), 0);
}

// Our own helper, driving an office program that ends while it starts and
// leaves a process behind: the start fails with the office's exit code, and
// what the office left goes with the helper's process group.
TEST_F(ConverterTest, OfficeThatEndsWhileStartingFailsAndLeavesNothingRunning) {
  const fixtures::ScopedVariable path(
      "PATH", FakeOfficeFolder("/bin/sleep 3600 &\necho $! > '" + folder_ / "left.pid" + "'\nexit 3\n") +
                  ":/usr/bin:/bin");
  LibreOfficeConverter converter;
  const std::string message = ErrorOf([&] { converter.ToPackage("x"); });
  EXPECT_NE(message.find("LibreOffice cannot be started: LibreOffice ended while starting (exit code 3)"),
            std::string::npos)
      << message;
  const pid_t left = PidIn(folder_ / "left.pid");
  EXPECT_TRUE(Eventually([&] { return ProcessGone(left); }, 5s)) << "left " << left;
}

// An application killed outright cannot end anything: our helper notices
// that the application's end of its socket closed and ends the office.
TEST_F(ConverterTest, KilledApplicationLeavesNoOfficeRunning) {
  const fixtures::ScopedVariable path(
      "PATH", FakeOfficeFolder("echo $$ > '" + folder_ / "office.pid" + "'\nexec /bin/sleep 3600\n") +
                  ":/usr/bin:/bin");
  const pid_t application = ::fork();
  ASSERT_GE(application, 0);
  if (application == 0) {
    LibreOfficeConverter converter;
    try {
      converter.ToPackage("x");
    } catch (const ole::AutomationError&) {
    }
    ::_exit(0);
  }
  const bool started = Eventually([&] { return PidIn(folder_ / "office.pid") > 0; }, 60s);
  ::kill(application, SIGKILL);
  ::waitpid(application, nullptr, 0);
  ASSERT_TRUE(started) << "the office was never started";
  const pid_t office = PidIn(folder_ / "office.pid");
  EXPECT_TRUE(Eventually([&] { return ProcessGone(office); }, 15s)) << "office " << office;
}

}  // namespace
}  // namespace sheet
