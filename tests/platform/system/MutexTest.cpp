/*
 * Tests named mutexes across processes. CreateMutex and OpenMutex return a MutexHandle and leave a
 * last-error code telling whether the name was new, already there, missing or too long. The
 * mutex_holder program in the test binary's folder creates or opens a name and prints its last
 * error and whether its handle is valid; ReadSeen parses that line into Seen. StartHolder keeps
 * such a process holding a name, while RunOnce runs one to completion. Together they let the tests
 * look at a name from outside while this process holds, closes or moves its handles.
 */
#include "system/Mutex.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "OtherUsersMutexes.h"
#include "system/LastError.h"

namespace {

using win::CreateMutex;
using win::GetLastError;
using win::OpenMutex;

// Names of their own, so that parallel test runs never meet.
std::string UniqueName(const char* what) {
  // Seeded once from random_device and joined with the process id, so names differ between runs
  // and between processes that run side by side.
  static std::mt19937_64 random{std::random_device{}()};
  return std::string("test-") + what + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(random());
}

std::string HolderProgram() {
  // /proc/self/exe resolves to this test binary, so the holder is found in its folder whatever the
  // working directory is.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mutex_holder").string();
}

// What the other process saw: "<last error> <valid handle>".
struct Seen {
  unsigned error;
  int valid;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "error " << seen.error << ", valid " << seen.valid;
}

Seen ReadSeen(QProcess& process) {
  // The starting values differ from every answer the tests expect, so a missing or malformed line
  // fails the comparison instead of matching it.
  Seen seen{~0u, -1};
  // A line that is already buffered is read at once; otherwise the wait lasts up to 30 seconds.
  if (!process.canReadLine() && !process.waitForReadyRead(30000)) return seen;
  const QList<QByteArray> words = process.readLine().trimmed().split(' ');
  // Anything other than exactly two words leaves the starting values in place.
  if (words.size() == 2) seen = {words[0].toUInt(), words[1].toInt()};
  return seen;
}

class MutexTest : public ::testing::Test {
 protected:
  // The holder keeps its name until its input closes or it is killed.
  void StartHolder(QProcess& holder, const std::string& name) {
    holder.start(QString::fromStdString(HolderProgram()), {"create", QString::fromStdString(name)});
    ASSERT_TRUE(holder.waitForStarted(30000));
  }
  Seen RunOnce(const char* action, const std::string& name) {
    QProcess process;
    process.start(QString::fromStdString(HolderProgram()), {action, QString::fromStdString(name)});
    // With its input closed at once, a create run ends right after printing instead of holding the
    // name.
    process.closeWriteChannel();  // a creating holder lets go at once
    const Seen seen = ReadSeen(process);
    // Waiting for the exit makes sure the process is gone before the next step looks at the name.
    process.waitForFinished(30000);
    return seen;
  }

  static inline int argc = 1;
  static inline char programName[] = "mutex_test";
  static inline char* argv[] = {programName, nullptr};
  QCoreApplication app{argc, argv};
};

TEST_F(MutexTest, ANameHeldByAnotherProcessExistsUntilThatProcessDies) {
  const std::string name = UniqueName("held");
  QProcess holder;
  StartHolder(holder, name);
  // The holder's own create must report a new name with a valid handle.
  ASSERT_EQ(ReadSeen(holder), (Seen{win::ERROR_SUCCESS, 1}));

  win::MutexHandle opened = OpenMutex(name);
  EXPECT_TRUE(opened.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
  // A create of a name that exists still returns a valid handle, with ERROR_ALREADY_EXISTS as the
  // last error.
  win::MutexHandle created = CreateMutex(name);
  EXPECT_TRUE(created.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_ALREADY_EXISTS);

  // No clean-up code of the holder runs: the name must go with the process.
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(30000));
  // Once the holder is killed, the name must be missing, and a new create must see it as fresh.
  EXPECT_FALSE(OpenMutex(name).IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILE_NOT_FOUND);
  win::MutexHandle fresh = CreateMutex(name);
  EXPECT_TRUE(fresh.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
}

TEST_F(MutexTest, AnotherProcessSeesOurNameWhileWeHoldIt) {
  const std::string name = UniqueName("ours");
  // Follows the name's life as another process sees it: missing, then created here, then seen by
  // open and by create, then missing again once the handle is closed.
  EXPECT_EQ(RunOnce("open", name), (Seen{win::ERROR_FILE_NOT_FOUND, 0}));
  win::MutexHandle mutex = CreateMutex(name);
  ASSERT_TRUE(mutex.IsValid());
  EXPECT_EQ(RunOnce("open", name), (Seen{win::ERROR_SUCCESS, 1}));
  EXPECT_EQ(RunOnce("create", name), (Seen{win::ERROR_ALREADY_EXISTS, 1}));
  EXPECT_TRUE(win::CloseHandle(mutex));
  EXPECT_EQ(RunOnce("open", name), (Seen{win::ERROR_FILE_NOT_FOUND, 0}));
}

// A program started while we hold a name (the elevated copy of the
// installer, above all) must not keep it alive after we let it go.
TEST_F(MutexTest, AStartedProgramDoesNotInheritTheName) {
  const std::string name = UniqueName("inherit");
  win::MutexHandle mutex = CreateMutex(name);
  ASSERT_TRUE(mutex.IsValid());
  QProcess child;
  // The child holds a name of its own; it only has to be running while this process holds name.
  StartHolder(child, UniqueName("child"));
  ASSERT_EQ(ReadSeen(child), (Seen{win::ERROR_SUCCESS, 1}));
  // Closing here must free the name at once, even though the child started while the name was held
  // and is still running.
  mutex.Close();
  EXPECT_FALSE(OpenMutex(name).IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILE_NOT_FOUND);
  // Closing its input lets the child end.
  child.closeWriteChannel();
  EXPECT_TRUE(child.waitForFinished(30000));
}

TEST_F(MutexTest, HandlesOfOneProcessShareTheNameUntilTheLastCloses) {
  const std::string name = UniqueName("shared");
  win::MutexHandle first = CreateMutex(name);
  ASSERT_EQ(GetLastError(), win::ERROR_SUCCESS);
  win::MutexHandle second = CreateMutex(name);
  EXPECT_TRUE(second.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_ALREADY_EXISTS);
  win::MutexHandle opened = OpenMutex(name);
  EXPECT_TRUE(opened.IsValid());

  // With both created handles closed, the opened handle alone still keeps the name visible to
  // another process.
  first.Close();
  second.Close();
  EXPECT_EQ(RunOnce("open", name), (Seen{win::ERROR_SUCCESS, 1})) << "the opened handle holds it";
  // A moved-from handle is no longer valid, so moved is the only owner left, and closing it frees
  // the name.
  win::MutexHandle moved = std::move(opened);
  EXPECT_FALSE(opened.IsValid());
  moved.Close();
  EXPECT_EQ(RunOnce("open", name), (Seen{win::ERROR_FILE_NOT_FOUND, 0}));
}

// Binds a Unix socket under the bare name, as another program might. Neither open nor create may
// take that socket for the mutex.
TEST_F(MutexTest, ASocketOfAnotherProgramWithTheBareNameIsNoMutex) {
  const std::string name = UniqueName("bare");
  const int other = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays zero from the value-initialised address, which puts the socket in the
  // abstract namespace. The name is copied after that byte with no terminator.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // The length covers the family field, the leading zero byte and the name, since an abstract name
  // is not NUL-terminated.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), length), 0);
  EXPECT_FALSE(OpenMutex(name).IsValid());
  win::MutexHandle mutex = CreateMutex(name);
  EXPECT_TRUE(mutex.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
  ::close(other);
}

// Names are per session: another user's name is not ours, but a process
// the elevation command made root for that user shares that user's names.
TEST_F(MutexTest, NamesBelongToTheSessionsUser) {
  // Acting as another user needs root, so the test is skipped otherwise; both variables are
  // cleared so the session user is this process's own.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ::unsetenv("PKEXEC_UID");
  ::unsetenv("SUDO_UID");
  const std::string name = UniqueName("session");
  // The other side holds name under the number 54321, and Holding() must confirm that before
  // anything is checked.
  OtherUsersMutexes other(54321, {name});
  ASSERT_TRUE(other.Holding());

  // With neither variable set, the name is not found here, and a create gets a name of this user's
  // own.
  EXPECT_FALSE(OpenMutex(name).IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILE_NOT_FOUND);
  {
    win::MutexHandle ours = CreateMutex(name);
    EXPECT_TRUE(ours.IsValid());
    EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
  }

  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    SCOPED_TRACE(variable);
    ::setenv(variable, "54321", 1);
    EXPECT_TRUE(OpenMutex(name).IsValid());
    win::MutexHandle again = CreateMutex(name);
    EXPECT_EQ(GetLastError(), win::ERROR_ALREADY_EXISTS);
    ::unsetenv(variable);
  }
}

TEST_F(MutexTest, UnusableNames) {
  // Two creates with an empty name both report success, so unnamed mutexes never meet, and an open
  // of the empty name finds nothing.
  win::MutexHandle unnamed = CreateMutex("");
  EXPECT_TRUE(unnamed.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
  win::MutexHandle another = CreateMutex("");
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS) << "unnamed mutexes never meet";
  EXPECT_FALSE(OpenMutex("").IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILE_NOT_FOUND);

  std::string longest = UniqueName("longest");
  // resize pads the unique name with 'n' up to exactly MAX_MUTEX_NAME characters, which must still
  // be accepted.
  longest.resize(win::MAX_MUTEX_NAME, 'n');
  win::MutexHandle fits = CreateMutex(longest);
  EXPECT_TRUE(fits.IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_SUCCESS);
  // One character more is refused by both create and open with ERROR_FILENAME_EXCED_RANGE.
  const std::string tooLong(win::MAX_MUTEX_NAME + 1, 'n');
  EXPECT_FALSE(CreateMutex(tooLong).IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(OpenMutex(tooLong).IsValid());
  EXPECT_EQ(GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
