// The pipeline on files that meet the real world: a run killed while it
// backs up or saves, a full disk, a workbook reached through a link, and a
// workbook that another program holds open or locked.  Whatever happens,
// the folder holds the original or the whole result, never a cut-short
// backup, and temporary files do not outlive the next run.
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "MSExcelFennick.h"
#include "automation/ComInit.h"
#include "system/SafeSave.h"

namespace {

using engine_testing::Fact;
using engine_testing::Fixture;
using engine_testing::OpenpyxlFacts;
using fixtures::FolderEntries;
using fixtures::ReadBytes;
using Names = std::vector<std::string>;

struct Outcome {
  std::int32_t Result = -1;  // -1: the engine did not start
  std::int32_t Step = 0;
};

// One run of the basic table over one workbook, in this process, with a
// backup unless the flags switch it off.
Outcome ProcessOnce(const std::string& path, std::uint32_t flags = 0) {
  TMSExcelFennick engine(nullptr, (flags & (sfNoBackup | sfSaveByMask)) == 0, "[N].[E]", flags, 0);
  if (!engine.OpenTable(Fixture("table_basic.xlsx")) || !engine.CheckTable() || !engine.StartExcel()) {
    return {};
  }
  const std::int32_t result = engine.ProcessFile(path);
  return {result, engine.FStep};
}

// Whether path holds exactly these bytes; a failure prints no workbook.
bool SameBytes(const std::string& path, const std::string& bytes) { return ReadBytes(path) == bytes; }

bool IsOurTemporary(const std::string& name) {
  win::WriterIdentity ignored;
  return win::ParseTemporaryName(name, ignored);
}

class DurabilityTest : public engine_testing::SpreadsheetTest {
 protected:
  // A run of its own process, killed at the named point.
  bool RunKilledAt(const std::string& point, const std::string& path) {
    return fixtures::KilledAtStopPoint(point, [&] {
      ole::ComScope automation;
      ProcessOnce(path);
    });
  }

  std::string Words(const std::string& name) { return Copy("doc_words.xlsx", name); }
  static std::string FirstWord(const std::string& path) {
    return Fact(OpenpyxlFacts(path), "cell Words!A1 ");
  }
};

// ---- killed runs --------------------------------------------------------------

TEST_F(DurabilityTest, KilledDuringTheBackupLeavesTheOriginalAndNoBackup) {
  const std::string path = Words("report.xlsx");
  const std::string before = ReadBytes(path);
  ASSERT_TRUE(RunKilledAt("backup-copy", path));
  EXPECT_TRUE(SameBytes(path, before));
  Names left = FolderEntries(folder_.Path());
  left.erase(std::remove(left.begin(), left.end(), "registry"), left.end());
  ASSERT_EQ(left.size(), 2u) << "the workbook and the backup's temporary file";
  EXPECT_TRUE(IsOurTemporary(left[0])) << left[0];

  // The next run clears the temporary file away and backs up under the
  // plain name, which the killed run never took.
  EXPECT_EQ(ProcessOnce(path).Result, rcSuccess);
  EXPECT_TRUE(SameBytes(path + ".bak", before));
  EXPECT_EQ(FirstWord(path), "s 'dog'");
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"registry", "report.xlsx", "report.xlsx.bak"}));
}

TEST_F(DurabilityTest, KilledDuringTheSaveLeavesTheOriginalAndAWholeBackup) {
  const std::string path = Words("report.xlsx");
  const std::string before = ReadBytes(path);
  ASSERT_TRUE(RunKilledAt("save-write", path));
  EXPECT_TRUE(SameBytes(path, before));
  EXPECT_TRUE(SameBytes(path + ".bak", before));
  const Names left = FolderEntries(folder_.Path());
  ASSERT_EQ(left.size(), 4u);
  EXPECT_TRUE(IsOurTemporary(left[0])) << left[0];

  // The rerun finds the plain backup name taken by a good backup and keeps
  // it; its own goes to the next free name.
  EXPECT_EQ(ProcessOnce(path).Result, rcSuccess);
  EXPECT_EQ(FirstWord(path), "s 'dog'");
  EXPECT_TRUE(SameBytes(path + ".bak0", before));
  EXPECT_EQ(FolderEntries(folder_.Path()),
            (Names{"registry", "report.xlsx", "report.xlsx.bak", "report.xlsx.bak0"}));
}

TEST_F(DurabilityTest, KilledBetweenTheRenameAndTheFolderSyncLeavesTheWholeResult) {
  const std::string path = Words("report.xlsx");
  const std::string before = ReadBytes(path);
  ASSERT_TRUE(RunKilledAt("save-rename", path));
  EXPECT_EQ(FirstWord(path), "s 'dog'");
  EXPECT_TRUE(SameBytes(path + ".bak", before));
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"registry", "report.xlsx", "report.xlsx.bak"}));
}

// ---- a full disk ----------------------------------------------------------------

TEST_F(DurabilityTest, AFullDiskFailsTheFileAndLeavesNoPartialFile) {
  constexpr std::int64_t kPage = 4096;
  struct Case {
    const char* What;
    std::int64_t Room;  // free after the workbook is there
    std::int32_t Step;
    Names Left;
  };
  const Case cases[] = {
      {"no room for the backup", kPage, psBackup, {"filler", "report.xlsx"}},
      {"room for the backup but not the result", 2 * kPage, psSaving,
       {"filler", "report.xlsx", "report.xlsx.bak"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fixtures::SmallDisk disk(folder_ / ("disk" + std::to_string(++number)), 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string path = disk / "report.xlsx";
    std::filesystem::copy_file(Fixture("doc_words.xlsx"), path);
    ASSERT_LE(std::filesystem::file_size(path), 2u * kPage) << "the cases count on two pages";
    const std::string before = ReadBytes(path);
    disk.FillLeaving(c.Room);
    const Outcome outcome = ProcessOnce(path);
    EXPECT_EQ(outcome.Result, rcFailed);
    EXPECT_EQ(outcome.Step, c.Step);
    EXPECT_TRUE(SameBytes(path, before));
    EXPECT_EQ(FolderEntries(disk.Path()), c.Left);
    if (c.Step == psSaving) {
      EXPECT_TRUE(SameBytes(path + ".bak", before));
    }
  }
}

// ---- links ----------------------------------------------------------------------

TEST_F(DurabilityTest, AWorkbookReachedThroughALinkIsSavedWhereTheLinkLeads) {
  const std::string sub = folder_ / "sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  std::filesystem::copy_file(Fixture("doc_words.xlsx"), sub + "/real.xlsx");
  const std::string link = folder_ / "report.xlsx";
  ASSERT_EQ(::symlink("sub/real.xlsx", link.c_str()), 0);
  const std::string before = ReadBytes(link);
  EXPECT_EQ(ProcessOnce(link).Result, rcSuccess);
  EXPECT_EQ(std::filesystem::read_symlink(link), "sub/real.xlsx");
  EXPECT_EQ(FirstWord(sub + "/real.xlsx"), "s 'dog'");
  EXPECT_TRUE(SameBytes(link + ".bak", before)) << "the backup lies beside the name the user gave";
  EXPECT_EQ(FolderEntries(sub), (Names{"real.xlsx"}));
}

// ---- files another program holds ----------------------------------------------

TEST_F(DurabilityTest, AWorkbookThatAnotherProgramLocksOrWritesIsProtectedAndUntouched) {
  using fixtures::ForeignHold;
  using fixtures::RecordLock;
  struct Case {
    ForeignHold Hold;
    std::int32_t Result;
  };
  const Case cases[] = {
      {{"record write lock", true, RecordLock::Traditional, F_WRLCK}, rcProtected},
      {{"record read lock", false, RecordLock::Traditional, F_RDLCK}, rcProtected},
      {{"description write lock", true, RecordLock::OpenFileDescription, F_WRLCK}, rcProtected},
      {{"description read lock", false, RecordLock::OpenFileDescription, F_RDLCK}, rcProtected},
      {{"open for writing, no lock", true, RecordLock::None, F_UNLCK}, rcProtected},
      {{"open for reading only", false, RecordLock::None, F_UNLCK}, rcProtected},
  };
  // An open without a lock is seen through a lease, or else among the
  // descriptors of the processes of the same user (both are root's here).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hold.What);
    const std::string path = Words("held.xlsx");
    const std::string before = ReadBytes(path);
    {
      fixtures::ForeignHolder holder(path, c.Hold);
      ASSERT_TRUE(holder.Holding());
      const Outcome outcome = ProcessOnce(path);
      EXPECT_EQ(outcome.Result, c.Result);
      if (c.Result == rcProtected) {
        EXPECT_EQ(outcome.Step, psStart);
        EXPECT_TRUE(SameBytes(path, before));
        EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"held.xlsx", "registry"}));
      }
    }
    std::filesystem::remove(path + ".bak");
  }
}

// A user who may take no lease on the workbook (root owns it, every user
// may write it) still sees it held by another program of the same user
// that only reads it: the run leaves it protected and byte for byte as it
// was; once that program has let it go, the same run replaces it.
TEST_F(DurabilityTest, AWorkbookReadByAnotherProgramOfTheUserIsProtectedWithoutALease) {
  const std::string shared = fixtures::OpenFolder(folder_, "shared");
  const std::string path = shared + "/held.xlsx";
  std::filesystem::copy_file(Fixture("doc_words.xlsx"), path);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const std::string before = ReadBytes(path);
  auto runAsNobody = [&] {
    return fixtures::RunAsNobody([&] {
      ole::ComScope automation;
      const Outcome outcome = ProcessOnce(path, sfNoBackup);
      if (outcome.Result == rcProtected && outcome.Step == psStart) return 1;
      return outcome.Result == rcSuccess ? 2 : 10 + outcome.Step;
    });
  };
  {
    const fixtures::ReaderAsNobody reader(path);
    ASSERT_TRUE(reader.Holding());
    EXPECT_EQ(runAsNobody(), 1) << "protected at the start";
    EXPECT_TRUE(SameBytes(path, before));
    EXPECT_EQ(FolderEntries(shared), (Names{"held.xlsx"}));
  }
  EXPECT_EQ(runAsNobody(), 2) << "replaced once nobody holds it";
  EXPECT_EQ(FirstWord(path), "s 'dog'");
}

// LibreOffice started by a script of the fixtures, holding a document open
// as a user editing it would, until this object goes.
class LibreOfficeHolding {
 public:
  LibreOfficeHolding(const std::string& document, const std::string& profile) {
    const char* source = std::getenv("FENNICK_SOURCE_DIR");
    const std::string script =
        std::string(source != nullptr ? source : ".") + "/tests/fixtures/engine/hold_in_libreoffice.py";
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl("/usr/bin/python3", "python3", script.c_str(), document.c_str(), profile.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    release_ = toChild[1];
    answer_ = ReadLine(fromChild[0]);
    ::close(fromChild[0]);
  }
  ~LibreOfficeHolding() {
    if (release_ >= 0) ::close(release_);  // the script's read ends and the office closes
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  LibreOfficeHolding(const LibreOfficeHolding&) = delete;
  LibreOfficeHolding& operator=(const LibreOfficeHolding&) = delete;

  bool Holding() const { return answer_ == "loaded"; }
  const std::string& Answer() const { return answer_; }

 private:
  // LibreOffice's first start in a new profile takes a while on a busy
  // machine; four minutes is far beyond it.
  static std::string ReadLine(int descriptor) {
    std::string line;
    for (;;) {
      pollfd ready{descriptor, POLLIN, 0};
      if (::poll(&ready, 1, 240000) != 1) return line + " (no answer in time)";
      char ch = 0;
      if (::read(descriptor, &ch, 1) != 1 || ch == '\n') return line;
      line.push_back(ch);
    }
  }

  pid_t child_ = -1;
  int release_ = -1;
  std::string answer_;
};

// LibreOffice keeps a document open for writing while a user edits it, and
// would write its own copy over ours on its next save.  (Its record lock
// does not last: it drops with the second descriptor it opens and closes
// on the file.)
TEST_F(DurabilityTest, AWorkbookThatLibreOfficeHoldsOpenIsProtectedAndUntouched) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }
  if (!fixtures::LeasesAvailable(folder_)) {
    GTEST_SKIP() << "leases are not available here, and LibreOffice holds the file without a lock";
  }
  const std::string path = Words("open-in-calc.xlsx");
  const std::string before = ReadBytes(path);
  const fixtures::TempFolder profile;
  LibreOfficeHolding office(path, profile.Path());
  if (!office.Holding()) GTEST_SKIP() << "LibreOffice could not hold the workbook: " << office.Answer();
  const Outcome outcome = ProcessOnce(path);
  EXPECT_EQ(outcome.Result, rcProtected);
  EXPECT_EQ(outcome.Step, psStart);
  EXPECT_TRUE(SameBytes(path, before));
  EXPECT_FALSE(fixtures::Exists(path + ".bak"));
}

}  // namespace
