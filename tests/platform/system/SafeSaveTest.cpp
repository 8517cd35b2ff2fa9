// Safe saves: temporary files signed by their writer and cleared once the
// writer is gone, links followed to the file they lead to, owners and modes
// kept without opening a file to more users, and a process killed at each
// step or a full disk leaving the old file or the whole new one.
#include "system/SafeSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileFixtures.h"
#include "system/LastError.h"

namespace {

using namespace win;
using fixtures::Exists;
using fixtures::FolderEntries;
using fixtures::ReadBytes;
using fixtures::StatOf;
using fixtures::WriteBytes;
using Names = std::vector<std::string>;

// The owner and group given by chown below, and expected of files written through
// fixtures::RunAsNobody.
constexpr uid_t kNobody = 65534;

// ParseTemporaryName alone decides whether a name has the exact temporary form; the parsed
// identity is discarded here.
bool IsOurTemporary(const std::string& name) {
  WriterIdentity ignored;
  return ParseTemporaryName(name, ignored);
}

// A pid that was in use a moment ago and whose process is gone.
std::int64_t PidOfAProcessThatEnded() {
  // The child leaves through _exit, which skips the atexit handlers and stdio flushing it
  // inherited; waitpid reaps it, so the pid names no process until the system hands it out again.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class SafeSaveTest : public ::testing::Test {
 protected:
  fixtures::TempFolder folder_;
  // folder_ is declared before file_ and so constructed first, which this initializer needs.
  std::string file_ = folder_ / "report.xlsx";
};

// ---- the names of temporary files ----------------------------------------

TEST_F(SafeSaveTest, TemporaryNameShowsTheFileAndTheWriterAndReadsBack) {
  const WriterIdentity self = CurrentWriter();
  EXPECT_EQ(self.Pid, ::getpid());
  EXPECT_NE(self.StartTime, 0u);
  const std::string path = TemporaryNameFor(file_, self, 0x1234abcd);
  // The temporary must sit in the same folder as the file it will replace.
  EXPECT_EQ(FolderOf(path), folder_.Path());
  const std::string name = NameOf(path);
  // rfind from position 0 can only match at the start, making this a prefix test: a dot, the file
  // name, then this process's pid.
  EXPECT_EQ(name.rfind(".report.xlsx." + std::to_string(::getpid()) + "-", 0), 0u) << name;
  WriterIdentity parsed;
  ASSERT_TRUE(ParseTemporaryName(name, parsed)) << name;
  EXPECT_EQ(parsed.Pid, self.Pid);
  EXPECT_EQ(parsed.StartTime, self.StartTime);
  EXPECT_EQ(parsed.Boot, self.Boot);
  EXPECT_EQ(parsed.PidNamespace, self.PidNamespace);
}

TEST_F(SafeSaveTest, TemporaryNameOfAVeryLongFileStillFitsAndReadsBack) {
  // 190 ASCII bytes, 40 bytes of two-byte characters and the 5-byte extension make 235 bytes. The
  // leading dot and the writer suffix would then pass the 255-byte limit, so TemporaryNameFor must
  // shorten the file part.
  std::string longName = std::string(190, 'a');
  for (int k = 0; k < 20; ++k) longName += "\xC3\xA9";  // é, two bytes each
  longName += ".xlsx";
  const std::string name = NameOf(TemporaryNameFor(folder_ / longName, CurrentWriter(), 7));
  EXPECT_LE(name.size(), 255u);
  EXPECT_TRUE(IsOurTemporary(name));
  // A cut that kept the lead byte 0xC3 but dropped its partner would leave it directly before a
  // dot.
  EXPECT_EQ(name.find("\xC3."), std::string::npos) << "a character cut in half";
  WriteBytes(folder_ / name, "created");  // the system takes the name
  EXPECT_EQ(ReadBytes(folder_ / name), "created");
}

TEST_F(SafeSaveTest, NamesOfOtherProgramsAreNeverTakenForOurs) {
  const std::string ours = NameOf(TemporaryNameFor(file_, CurrentWriter(), 1));
  // The real writer suffix after ".report.xlsx.", reused below so that each look-alike differs
  // from ours in one way only.
  const std::string identity = ours.substr(std::string(".report.xlsx.").size());
  const std::string others[] = {
      std::string("report.xlsx"),
      std::string(".report.xlsx.tmp"),
      std::string(".report.xlsx.123.tmp"),
      "report.xlsx." + identity,                        // not hidden
      ".report.xlsx." + identity + ".bak",              // something after it
      ".report.xlsx.12a-1-00000000-1-00000000.fennick-tmp",  // a pid with a letter
      ".report.xlsx.1-1-000-1-00000000.fennick-tmp",    // a short boot field
      ".report.xlsx.1-1-00000000-1.fennick-tmp",        // a field missing
      ".report.xlsx.1-1-00000000-1-00000000-9.fennick-tmp",  // one too many
      ".report.xlsx.1-1-0000000G-1-00000000.fennick-tmp",
      ".fennick-tmp",
  };
  for (const std::string& name : others) {
    EXPECT_FALSE(IsOurTemporary(name)) << name;
  }
  EXPECT_TRUE(IsOurTemporary(ours));
}

// ---- clearing what gone writers left -------------------------------------

struct StaleCase {
  const char* What;
  bool Removed;
};

TEST_F(SafeSaveTest, OnlyTemporariesOfWritersThatAreGoneForCertainAreRemoved) {
  const WriterIdentity self = CurrentWriter();
  // Each identity changes one thing: ended takes a reaped pid, and reused keeps this live pid with
  // an earlier start time. otherBoot flips bits of the boot field, otherNamespace pairs the ended
  // pid with another namespace, and impossiblePid exceeds what a 32-bit pid can hold.
  WriterIdentity ended = self;
  ended.Pid = PidOfAProcessThatEnded();
  WriterIdentity reused = self;  // this pid, but an earlier process had it
  reused.StartTime = self.StartTime - 1;
  WriterIdentity otherBoot = self;
  otherBoot.Boot = self.Boot ^ 0x5a5a5a5a;
  WriterIdentity otherNamespace = ended;
  otherNamespace.PidNamespace = self.PidNamespace + 1;
  WriterIdentity impossiblePid = self;
  impossiblePid.Pid = 9999999999;
  struct Writer {
    StaleCase Case;
    WriterIdentity Identity;
  };
  // Expected removals: the pid is gone, runs a different process, or dates from an earlier boot.
  // When the namespace differs or the pid cannot exist, the writer cannot be shown gone, so its
  // file stays.
  const Writer writers[] = {
      {{"this process, still writing", false}, self},
      {{"a process that has ended", true}, ended},
      {{"an ended process whose pid runs another program now", true}, reused},
      {{"a process before the last restart", true}, otherBoot},
      {{"a process of another pid namespace", false}, otherNamespace},
      {{"a pid no process can have", false}, impossiblePid},
  };
  std::vector<std::string> names;
  for (const Writer& writer : writers) {
    // The running count 0 to 5 is passed as the last argument, so every writer's temporary gets
    // its own name.
    names.push_back(TemporaryNameFor(file_, writer.Identity, static_cast<std::uint32_t>(names.size())));
    WriteBytes(names.back(), writer.Case.What);
  }
  // Look-alikes of a gone writer that are not files of ours.
  const std::string folderLike = TemporaryNameFor(file_, ended, 100);
  // A folder and a symbolic link bearing a gone writer's name must both survive the sweep.
  ASSERT_EQ(::mkdir(folderLike.c_str(), 0755), 0);
  const std::string linkLike = TemporaryNameFor(file_, ended, 101);
  ASSERT_EQ(::symlink(file_.c_str(), linkLike.c_str()), 0);
  WriteBytes(file_, "the workbook");
  // A name in another program's form, which the sweep must leave alone.
  WriteBytes(folder_ / ".report.xlsx.4242.tmp", "someone else's");

  RemoveStaleTemporaries(folder_.Path());

  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(Exists(names[k]), !writers[k].Case.Removed) << writers[k].Case.What;
  }
  EXPECT_TRUE(Exists(folderLike));
  EXPECT_TRUE(Exists(linkLike));
  EXPECT_EQ(ReadBytes(file_), "the workbook");
  EXPECT_TRUE(Exists(folder_ / ".report.xlsx.4242.tmp"));
}

// An ordinary user may not signal a process of root's: the refusal means
// that the process lives, and its file stays; a gone writer's file goes.
TEST_F(SafeSaveTest, AProcessOfAnotherUserCountsAsAlive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string shared = fixtures::OpenFolder(folder_, "shared");
  const std::string target = shared + "/report.xlsx";
  WriterIdentity gone = CurrentWriter();
  gone.Pid = PidOfAProcessThatEnded();
  // Named for the current root process, which is alive; nobody's signal check is refused, and the
  // file must stay.
  const std::string rootsFile = TemporaryNameFor(target, CurrentWriter(), 1);
  const std::string goneFile = TemporaryNameFor(target, gone, 2);
  WriteBytes(rootsFile, "root is writing");
  WriteBytes(goneFile, "left behind");
  EXPECT_EQ(fixtures::RunAsNobody([&] {
              RemoveStaleTemporaries(shared);
              return 0;
            }),
            0);
  EXPECT_TRUE(Exists(rootsFile));
  EXPECT_FALSE(Exists(goneFile));
}

// ---- symbolic links --------------------------------------------------------

TEST_F(SafeSaveTest, LinkChainsLeadToTheFileAtTheirEnd) {
  const std::string sub = folder_ / "sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  WriteBytes(sub + "/real.xlsx", "x");
  ASSERT_EQ(::symlink("sub/real.xlsx", (folder_ / "relative").c_str()), 0);
  ASSERT_EQ(::symlink((sub + "/real.xlsx").c_str(), (folder_ / "absolute").c_str()), 0);
  // A relative link counts from its own folder, not from the first link's.
  ASSERT_EQ(::symlink("../relative", (sub + "/up").c_str()), 0);
  // chain goes to sub/up, whose ../relative counts from sub and so reaches folder_/relative and
  // then sub/real.xlsx.
  ASSERT_EQ(::symlink("sub/up", (folder_ / "chain").c_str()), 0);
  ASSERT_EQ(::symlink("gone.xlsx", (folder_ / "dangling").c_str()), 0);
  // Two links pointing at each other never reach a file.
  ASSERT_EQ(::symlink("loop-b", (folder_ / "loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (folder_ / "loop-b").c_str()), 0);
  struct Case {
    const char* Name;
    bool Resolves;
    DWORD Error;
  };
  // new.xlsx neither exists nor is a link, so it resolves to itself. dangling and loop-a fail with
  // different errors, telling a missing target from an endless chain.
  const Case cases[] = {
      {"sub/real.xlsx", true, 0}, {"relative", true, 0},           {"absolute", true, 0},
      {"chain", true, 0},         {"new.xlsx", true, 0},           {"dangling", false, ERROR_FILE_NOT_FOUND},
      {"loop-a", false, ERROR_CANT_RESOLVE_FILENAME},
  };
  for (const Case& c : cases) {
    std::string target;
    SetLastError(0);
    EXPECT_EQ(ResolveLinkChain(folder_ / c.Name, target), c.Resolves) << c.Name;
    if (c.Resolves) {
      struct stat st {};
      // lstat fails only for a name not created yet; any other resolved target must be the real
      // file, not another link.
      if (::lstat(target.c_str(), &st) == 0) {
        EXPECT_FALSE(S_ISLNK(st.st_mode)) << c.Name << " -> " << target;
        EXPECT_EQ(StatOf(target).st_ino, StatOf(sub + "/real.xlsx").st_ino) << c.Name;
      } else {
        EXPECT_EQ(target, folder_ / c.Name) << "a new name is its own target";
      }
    } else {
      EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    }
  }
}

TEST_F(SafeSaveTest, ASaveThroughLinksReplacesTheirTargetAndKeepsThem) {
  const std::string sub = folder_ / "sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  WriteBytes(sub + "/real.xlsx", "old");
  ASSERT_EQ(::symlink("sub/real.xlsx", (folder_ / "first").c_str()), 0);
  ASSERT_EQ(::symlink("first", (folder_ / "second").c_str()), 0);
  // second leads to first and then to sub/real.xlsx; only that file's contents may change.
  ASSERT_TRUE(ReplaceFileSafely(folder_ / "second", "new"));
  EXPECT_EQ(ReadBytes(sub + "/real.xlsx"), "new");
  char contents[64] = {};
  // readlink adds no terminator, so the zeroed buffer, read one byte short, stays a C string.
  ASSERT_GT(::readlink((folder_ / "second").c_str(), contents, sizeof contents - 1), 0);
  EXPECT_STREQ(contents, "first");
  // No temporary is left in either folder, and both links are still links.
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"first", "second", "sub"}));
  EXPECT_EQ(FolderEntries(sub), (Names{"real.xlsx"}));
}

TEST_F(SafeSaveTest, ASaveThroughADanglingLinkCreatesNothing) {
  ASSERT_EQ(::symlink("gone.xlsx", file_.c_str()), 0);
  // The save fails instead of creating gone.xlsx, and the link itself stays untouched.
  EXPECT_FALSE(ReplaceFileSafely(file_, "new"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"report.xlsx"}));
  struct stat st {};
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// ---- owners and modes ------------------------------------------------------

TEST_F(SafeSaveTest, AReplacedFileKeepsItsModeAndOwner) {
  // Masking with 07777 keeps the setuid, setgid and sticky bits as well, so any extra bit on the
  // new file fails the comparison.
  for (const mode_t mode : {0600u, 0640u, 0604u, 0664u, 0644u, 0755u}) {
    WriteBytes(file_, "old");
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
    ASSERT_TRUE(ReplaceFileSafely(file_, "new")) << std::oct << mode;
    EXPECT_EQ(StatOf(file_).st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadBytes(file_), "new");
  }
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  // A file given to another user must keep that owner and group through the save.
  ASSERT_EQ(::chown(file_.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(ReplaceFileSafely(file_, "nobody's"));
  EXPECT_EQ(StatOf(file_).st_uid, kNobody);
  EXPECT_EQ(StatOf(file_).st_gid, kNobody);
}

TEST_F(SafeSaveTest, ANewFileTakesTheUsualModeUnderTheUmask) {
  // Under umask 027 a new file's 0666 becomes 0640; the old umask is restored before any assertion
  // can end the test.
  const mode_t old = ::umask(027);
  const bool saved = ReplaceFileSafely(file_, "new");
  ::umask(old);
  ASSERT_TRUE(saved);
  EXPECT_EQ(StatOf(file_).st_mode & 07777, 0640u);
}

// A user who may write the folder but not give files away cannot keep the
// owner; the group bits would then let the user's own group in, so they go.
TEST_F(SafeSaveTest, AFileThatCannotKeepItsGroupLosesTheGroupsRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string shared = fixtures::OpenFolder(folder_, "shared");
  const std::string target = shared + "/report.xlsx";
  WriteBytes(target, "root's");
  // Dropping the group bits from 0666 while keeping owner and others leaves 0606.
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  EXPECT_EQ(fixtures::RunAsNobody([&] { return ReplaceFileSafely(target, "nobody's") ? 0 : 1; }), 0);
  EXPECT_EQ(ReadBytes(target), "nobody's");
  EXPECT_EQ(StatOf(target).st_uid, kNobody);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0606u);
}

// ---- taking a name without replacing ---------------------------------------

TEST_F(SafeSaveTest, AFreeNameIsTakenButAnExistingOneNeverReplaced) {
  {
    TemporaryFile copy;
    // The calls go Create, Write, Finish, then TakeFreeFinalName; once the name is taken the
    // object holds no temporary path.
    ASSERT_TRUE(copy.Create(file_, 0600));
    ASSERT_TRUE(copy.Write("copy", 4));
    ASSERT_TRUE(copy.Finish());
    ASSERT_TRUE(copy.TakeFreeFinalName());
    EXPECT_TRUE(copy.Path().empty());
  }
  EXPECT_EQ(ReadBytes(file_), "copy");
  {
    TemporaryFile second;
    ASSERT_TRUE(second.Create(file_, 0600));
    ASSERT_TRUE(second.Write("second", 6));
    ASSERT_TRUE(second.Finish());
    // The name is already taken, so this fails with ERROR_FILE_EXISTS and the earlier copy keeps
    // its bytes.
    EXPECT_FALSE(second.TakeFreeFinalName());
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  }
  EXPECT_EQ(ReadBytes(file_), "copy");
  // After second leaves scope its temporary is gone too, leaving only the file.
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"report.xlsx"}));
}

// ---- killed runs -----------------------------------------------------------

TEST_F(SafeSaveTest, KilledBeforeTheRenameLeavesTheOldFileAndTheNextSaveClearsUp) {
  WriteBytes(file_, "old");
  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  // The saving process is killed at the stop point named save-write, before the rename.
  ASSERT_TRUE(fixtures::KilledAtStopPoint("save-write", [&] { ReplaceFileSafely(file_, "new"); }));
  EXPECT_EQ(ReadBytes(file_), "old");
  const Names left = FolderEntries(folder_.Path());
  ASSERT_EQ(left.size(), 2u);
  // Entries come sorted, so the dot-led temporary precedes report.xlsx.
  const std::string temporary = left[0];
  EXPECT_TRUE(IsOurTemporary(temporary)) << temporary;
  EXPECT_EQ(ReadBytes(folder_ / temporary), "new");
  EXPECT_EQ(StatOf(folder_ / temporary).st_mode & 0777, 0600u) << "private until it is whole";

  // The killed writer is gone, so this save also clears its temporary.
  ASSERT_TRUE(ReplaceFileSafely(file_, "newer"));
  EXPECT_EQ(ReadBytes(file_), "newer");
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"report.xlsx"}));
}

TEST_F(SafeSaveTest, KilledAfterTheRenameLeavesTheWholeNewFile) {
  WriteBytes(file_, "old");
  ASSERT_TRUE(fixtures::KilledAtStopPoint("save-rename", [&] { ReplaceFileSafely(file_, "new"); }));
  EXPECT_EQ(ReadBytes(file_), "new");
  EXPECT_EQ(FolderEntries(folder_.Path()), (Names{"report.xlsx"}));
}

TEST_F(SafeSaveTest, AStopPointOfAnotherNameChangesNothing) {
  WriteBytes(file_, "old");
  // A stop name that no step uses lets the save run to completion; exiting with 3 keeps a failed
  // save from passing as a clean run.
  EXPECT_FALSE(fixtures::KilledAtStopPoint("elsewhere", [&] {
    if (!ReplaceFileSafely(file_, "new")) ::_exit(3);
  }));
  EXPECT_EQ(ReadBytes(file_), "new");
}

// ---- a full disk -------------------------------------------------------------

TEST_F(SafeSaveTest, AFullDiskLeavesTheOldFileWholeAndNothingElse) {
  // A 256 KiB file system left with 20000 free bytes cannot take the 70000-byte replacement beside
  // the 60000-byte old file.
  fixtures::SmallDisk disk(folder_ / "disk", 256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string target = disk / "report.xlsx";
  const std::string old = fixtures::PatternBytes(60000);
  WriteBytes(target, old);
  disk.FillLeaving(20000);
  EXPECT_FALSE(ReplaceFileSafely(target, fixtures::PatternBytes(70000)));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(ReadBytes(target), old);
  // Besides the filler only the old file remains, so the partial temporary is removed after the
  // failure.
  EXPECT_EQ(FolderEntries(disk.Path()), (Names{"filler", "report.xlsx"}));
}

}  // namespace
