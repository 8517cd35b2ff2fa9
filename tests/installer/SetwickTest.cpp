// The installer program run as a user runs it: on a fresh registry and
// host folder, and through its start sequence with write access to Program
// Files or without, where it starts itself again through the elevation
// command (a stand-in script here) and the two processes meet through the
// mutexes PLUGINSETUP and SETUPPLUGIN.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "InstallerTestSupport.h"
#include "OtherUsersMutexes.h"
#include "system/LastError.h"
#include "system/Mutex.h"

namespace {

using namespace installer_test;
using Clock = std::chrono::steady_clock;

// Mutex names are seen machine-wide; a network namespace of the test's own
// keeps them from meeting another test run's installers.
class PrivateMutexNames : public ::testing::Environment {
 public:
  void SetUp() override {
    if (::unshare(CLONE_NEWNET) != 0) {
      std::fprintf(stderr, "note: mutex names shared with the machine (no network namespace)\n");
    }
  }
};
const auto* const kPrivateMutexNames =
    ::testing::AddGlobalTestEnvironment(new PrivateMutexNames);

struct RunResult {
  int exitCode = -1;
  double seconds = 0;
};

// The stand-in for the elevation command: notes the process it becomes,
// gives it the rights it stands for (a Program Files folder it may write),
// and becomes the program it was asked to start.
constexpr const char* kElevateScript = R"(#!/bin/sh
echo "$$" >> "$SETWICK_TEST_ELEVATE_LOG"
if [ -n "$SETWICK_TEST_ELEVATED_PROGRAM_FILES" ]; then
  ORVANTA_PROGRAM_FILES=$SETWICK_TEST_ELEVATED_PROGRAM_FILES
  export ORVANTA_PROGRAM_FILES
fi
exec "$@"
)";

class SetwickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders.Valid());
    std::filesystem::create_directories(ProgramFiles());
    fixtures::WriteBytes(Script(), kElevateScript);
    std::filesystem::permissions(Script(), std::filesystem::perms::owner_all);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ORVANTA_PROGRAM_FILES", ProgramFiles().c_str(), 1);
    ::setenv("ORVANTA_ELEVATE", Script().c_str(), 1);
    ::setenv("SETWICK_TEST_ELEVATE_LOG", (folders / "elevated.log").c_str(), 1);
    ::unsetenv("SETWICK_TEST_ELEVATED_PROGRAM_FILES");
    RegisterHost(folders.Host(), 2, 0);
  }

  void TearDown() override {
    for (const pid_t pid : ElevatedCopies()) ::kill(pid, SIGKILL);
  }

  std::string ProgramFiles() const { return folders / "Program Files"; }
  std::string Script() const { return folders / "elevate"; }

  // A Program Files folder that this process may not write: the probe
  // folder is there already, so every probe fails.
  void DenyProgramFiles() const {
    std::filesystem::create_directories(ProgramFiles() + "/OVT_SETUP");
  }
  // The elevated copy gets a Program Files folder that it may write.
  void ElevationGrantsProgramFiles() const {
    const std::string granted = folders / "Program Files (elevated)";
    std::filesystem::create_directories(granted);
    ::setenv("SETWICK_TEST_ELEVATED_PROGRAM_FILES", granted.c_str(), 1);
  }

  std::vector<pid_t> ElevatedCopies() const {
    std::vector<pid_t> pids;
    std::ifstream log(folders / "elevated.log");
    for (pid_t pid = 0; log >> pid;) pids.push_back(pid);
    return pids;
  }

  static std::string Setwick() { return BinaryDir() + "/bin/Setwick"; }

  static RunResult Run(const std::vector<std::string>& arguments = {"--unattended"}) {
    std::vector<std::string> words{Setwick()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    RunResult result;
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (Clock::now() - start > std::chrono::seconds(60)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "Setwick did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
  }

  static bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  bool Installed() const {
    for (std::size_t n = 1; n <= InstalledNames().size(); ++n) {
      const std::string& name = InstalledNames()[n - 1];
      const std::string target = folders.Host() + "/" + name;
      if (fixtures::ReadBytes(target) != fixtures::ReadBytes(BuiltFile(name))) return false;
      const auto value = PluginValue("SourceFile" + std::to_string(n));
      if (!value || value->text != target) return false;
    }
    const auto name = PluginValue("pluginName");
    const auto hi = PluginValue("VersionPlgnHi");
    const auto lo = PluginValue("VersionPlgnLo");
    return name && name->text == "Fennick for MS Excel V2.5" && hi && hi->number == 2 && lo &&
           lo->number == 5;
  }
  bool AnythingInstalled() const {
    if (PluginValue("SourceFile1")) return true;
    for (const std::string& name : InstalledNames()) {
      if (std::filesystem::exists(folders.Host() + "/" + name)) return true;
    }
    return false;
  }

  InstallerFolders folders;
};

// The wait of a first process for its elevated copy: 51 attempts 100 ms apart.
constexpr double kWaitOut = 5.0;

// The exit codes of an unattended run.
constexpr int kExitNotInstalled = 1;
constexpr int kExitElevationFailed = 2;
constexpr int kExitAnotherInstaller = 3;

// The elevation command's own ways to fail: pkexec ends with 126 when the
// user dismisses its prompt, with 127 when the user may not elevate.
constexpr const char* kRefusingElevateScript = R"(#!/bin/sh
echo "$$" >> "$SETWICK_TEST_ELEVATE_LOG"
exit 126
)";

TEST_F(SetwickTest, AFreshInstallWritesTheEightFilesAndTheRegistration) {
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Installed());
  EXPECT_FALSE(std::filesystem::exists(ProgramFiles() + "/OVT_SETUP"));  // the probe went again
  EXPECT_TRUE(ElevatedCopies().empty());
}

TEST_F(SetwickTest, WithoutTheHostNothingIsInstalled) {
  win::RegDeleteKeyTree(win::HKEY_LOCAL_MACHINE, kUninstallKey);
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(AnythingInstalled());
}

TEST_F(SetwickTest, AProcessThatMayWriteProgramFilesShowsTheWizardWithoutAnyMutex) {
  // Were the mutexes looked at, these would end the process at once.
  win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
  win::MutexHandle wizard = win::CreateMutex("SETUPPLUGIN");
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Installed());
  EXPECT_TRUE(ElevatedCopies().empty());
}

TEST_F(SetwickTest, NoProgramFilesFolderMeansNoProbeAndTheWizard) {
  ::setenv("ORVANTA_PROGRAM_FILES", (folders / "no such folder").c_str(), 1);
  win::MutexHandle wizard = win::CreateMutex("SETUPPLUGIN");
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Installed());
  EXPECT_TRUE(ElevatedCopies().empty());
}

TEST_F(SetwickTest, AProcessWithoutWriteAccessRelaunchesAndWaitsOutItsAttempts) {
  DenyProgramFiles();
  ElevationGrantsProgramFiles();
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  // The copy passed its probe: it shows the wizard and touches no mutex, so
  // the first process never sees SETUPPLUGIN.
  EXPECT_GE(run.seconds, kWaitOut);
  ASSERT_EQ(ElevatedCopies().size(), 1u);
  EXPECT_TRUE(WaitUntil([this] { return Installed(); }));
}

TEST_F(SetwickTest, ARelaunchThatCannotStartEndsAtOnceWithNothingShown) {
  DenyProgramFiles();
  ::setenv("ORVANTA_ELEVATE", (folders / "no elevation command").c_str(), 1);
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, kExitElevationFailed);
  EXPECT_LT(run.seconds, kWaitOut);
  EXPECT_FALSE(AnythingInstalled());
  // It closed PLUGINSETUP before it ended: a new start finds it free.
  win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
}

TEST_F(SetwickTest, ACopyWhoseProbeFailsTooShowsTheWizardAndTheFirstProcessEndsAtOnce) {
  DenyProgramFiles();
  // Not unattended: the copy's wizard stays open until it is ended here.
  const RunResult run = Run({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_LT(run.seconds, kWaitOut);
  ASSERT_EQ(ElevatedCopies().size(), 1u);
  const pid_t copy = ElevatedCopies().front();
  // The copy holds SETUPPLUGIN while its wizard runs.
  EXPECT_TRUE(win::OpenMutex("SETUPPLUGIN").IsValid());
  EXPECT_EQ(::kill(copy, 0), 0);
  ::kill(copy, SIGKILL);
  EXPECT_TRUE(WaitUntil([] { return !win::OpenMutex("SETUPPLUGIN").IsValid(); }));
  EXPECT_FALSE(AnythingInstalled());
}

TEST_F(SetwickTest, AStartWithoutWriteAccessWhileAnotherRelaunchesShowsTheWizardItself) {
  DenyProgramFiles();
  win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Installed());
  EXPECT_TRUE(ElevatedCopies().empty());  // with the rights it has
  // It let SETUPPLUGIN go when its wizard ended.
  EXPECT_FALSE(win::OpenMutex("SETUPPLUGIN").IsValid());
}

TEST_F(SetwickTest, AStartWithoutWriteAccessWhileAWizardRunsOnThatPathEndsAtOnce) {
  DenyProgramFiles();
  win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
  win::MutexHandle wizard = win::CreateMutex("SETUPPLUGIN");
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, kExitAnotherInstaller);
  EXPECT_FALSE(AnythingInstalled());
  EXPECT_TRUE(ElevatedCopies().empty());
}

TEST_F(SetwickTest, ARefusedElevationEndsTheFirstProcessAtOnceAndTheRunFails) {
  DenyProgramFiles();
  fixtures::WriteBytes(Script(), kRefusingElevateScript);
  for (const bool unattended : {true, false}) {
    SCOPED_TRACE(unattended ? "unattended" : "with a person at the screen");
    const RunResult run = Run(unattended ? std::vector<std::string>{"--unattended"}
                                         : std::vector<std::string>{});
    EXPECT_EQ(run.exitCode, unattended ? kExitElevationFailed : 0);
    EXPECT_LT(run.seconds, kWaitOut / 2);
    EXPECT_FALSE(AnythingInstalled());
    win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
  }
}

// On the relaunch path the unattended first process stays until its copy
// has ended and answers what the copy did.
TEST_F(SetwickTest, AnUnattendedRelaunchAnswersWhatTheElevatedCopyDid) {
  DenyProgramFiles();
  const RunResult installed = Run();  // the copy's probe fails too: SETUPPLUGIN
  EXPECT_EQ(installed.exitCode, 0);
  EXPECT_TRUE(Installed());  // at once: the copy has ended

  win::RegDeleteKeyTree(win::HKEY_LOCAL_MACHINE, kPluginKey);
  win::RegDeleteKeyTree(win::HKEY_LOCAL_MACHINE, kUninstallKey);
  const RunResult refused = Run();
  EXPECT_EQ(refused.exitCode, kExitNotInstalled);
  EXPECT_FALSE(PluginValue("SourceFile1"));
  EXPECT_EQ(ElevatedCopies().size(), 2u);
}

// Another user whose installer is mid-way (both names held) neither stops
// this user's installer nor sends it past its elevation; and this user's
// names do not reach that user.
TEST_F(SetwickTest, TwoUsersInstallersNeverMeet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOtherUser = 54321;
  OtherUsersMutexes other(kOtherUser, {"PLUGINSETUP", "SETUPPLUGIN"});
  ASSERT_TRUE(other.Holding());
  DenyProgramFiles();
  ElevationGrantsProgramFiles();
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ElevatedCopies().size(), 1u);  // it relaunched, as it would alone
  EXPECT_TRUE(Installed());

  win::MutexHandle mine = win::CreateMutex("SETUPPLUGIN");
  EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);  // not the other user's
  mine.Close();
  win::MutexHandle relaunching = win::CreateMutex("PLUGINSETUP");
  win::MutexHandle wizard = win::CreateMutex("SETUPPLUGIN");
  OtherUsersMutexes third(kOtherUser + 1, {"PLUGINSETUP", "SETUPPLUGIN"});
  EXPECT_TRUE(third.Holding());  // new names for that user, though ours are held
}

}  // namespace
