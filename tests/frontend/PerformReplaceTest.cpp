// The worker thread of a run, driven by a host that answers its requests
// through the real message layer, over real workbooks.
#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PerformReplace.h"
#include "WorkerHarness.h"
#include "automation/ServerRegistration.h"
#include "rplOptions.h"

namespace {

using engine_testing::Fixture;
using worker_testing::FakeHost;
using worker_testing::FakePluginWindow;
using worker_testing::HostFile;
using worker_testing::Log;

// Runs a TReplacer worker against a FakeHost that answers its file requests and a FakePluginWindow
// that logs what the worker reports, each test changing one input and checking the shared log and
// the worker's final state.
class WorkerTest : public engine_testing::SpreadsheetTest {
 protected:
  // Every test starts from the same options: the run mask "[N].[E]", the basic table, backups on
  // and no search flags; tests change these before the run starts.
  WorkerTest() {
    SetRunOptions({0, "[N].[E]"});
    worker_.FTableFile = Fixture("table_basic.xlsx");
    worker_.FBackup = true;
    worker_.FSearchFlags = 0;
  }

  std::string File(const std::string& fixture, const std::string& name) { return Copy(fixture, name); }
  HostFile Entry(const std::string& name) const { return HostFile{folder_.Path(), name}; }

  // QCoreApplication keeps a reference to argc and the argv array, so both must outlive app_;
  // static storage ensures that.
  static inline int argc = 1;
  static inline char program[] = "worker_test";
  static inline char* argv[] = {program, nullptr};
  QCoreApplication app_{argc, argv};
  Log log_;
  TReplacer worker_{true};
};

// One entry of each kind the host may send: a changed workbook, an unchanged one with an
// upper-case extension, a folder with a workbook's name, a missing file, a CSV file and a backup
// file.
TEST_F(WorkerTest, WholeRunReportsEachFileToTheWindowThenToTheHost) {
  File("doc_words.xlsx", "changed.xlsx");
  File("doc_grow.xlsx", "same.XLSX");
  std::filesystem::create_directory(folder_ / "folder.xlsx");
  fixtures::WriteBytes(folder_ / "notes.csv", "cat,dog\n");
  File("doc_a1.xlsx", "old.xlsx.bak");
  FakeHost host(log_, {Entry("changed.xlsx"), Entry("same.XLSX"), Entry("folder.xlsx"),
                       Entry("missing.xlsx"), Entry("notes.csv"), Entry("old.xlsx.bak")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());

  // Sizes are read after the run because the expected log needs the sizes on disk;
  // changed.xlsx.bak holds the size before the change.
  const auto size = [&](const std::string& file) {
    return std::to_string(std::filesystem::file_size(folder_ / file));
  };
  const std::string sameSize = size("same.XLSX");
  const std::string csvSize = size("notes.csv");
  const std::string bakSize = size("old.xlsx.bak");
  const std::string changedBefore = size("changed.xlsx.bak");
  const std::string changedAfter = size("changed.xlsx");
  // Each file is reported to the window first and to the host second; the host gets the size after
  // the run, or the last size it had when the file failed.
  const Log expected = {
      "host: request",
      "window: file changed.xlsx",
      "window: result 2 step 9 amount 12 sizes " + changedBefore + " " + changedAfter,
      "host: result 0x52 " + changedAfter,
      "host: request",
      "window: file same.XLSX",
      "window: result 8 step 6 amount 0 sizes " + sameSize + " " + sameSize,
      "host: result 0xD2 " + sameSize,
      "host: request",
      // A folder gets no result; the next request follows at once.
      "window: file folder.xlsx",
      "host: request",
      "window: file missing.xlsx",
      // A failed file keeps the size reported before it.
      "window: result 1 step 1 amount 0 sizes -1 " + sameSize,
      "host: result 0x82 " + sameSize,
      "host: request",
      "window: file notes.csv",
      "window: result 16 step 0 amount 0 sizes " + csvSize + " " + csvSize,
      "host: result 0xD2 " + csvSize,
      "host: request",
      "window: file old.xlsx.bak",
      "window: result 16 step 0 amount 0 sizes " + bakSize + " " + bakSize,
      "host: result 0xD2 " + bakSize,
      "host: request",
      "window: no more files",
      "window: run ended",
  };
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(worker_.FState, rsCompleted);
  // The window got exactly two progress reports, both 100, and the worker ended with no engine and
  // at normal priority.
  EXPECT_EQ(window.Progress(), (std::vector<std::int32_t>{100, 100}));
  EXPECT_EQ(worker_.FEngine, nullptr);
  EXPECT_EQ(worker_.Priority(), vcl::TThreadPriority::tpNormal);
}

// A report costs the worker a wait for the window: the same percent goes
// once, and the newest one reaches the window before the file's result.
TEST_F(WorkerTest, ProgressComesInOrderOncePerPercentAndEndsAtTheFullRun) {
  std::string table;
  // A 400-row tab-separated table makes a long enough run for many progress steps within one file.
  for (int row = 1; row <= 400; ++row) table += "word" + std::to_string(row) + "\tnew" + std::to_string(row) + "\r\n";
  fixtures::WriteBytes(folder_ / "table.txt", table);
  worker_.FTableFile = folder_ / "table.txt";
  File("doc_words.xlsx", "a.xlsx");
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  std::size_t reportsBeforeResult = 0;
  // The value that stays is the host's result count at the last report; 0 means every report came
  // before the file's result.
  window.OnEachProgress([&](std::int32_t) { reportsBeforeResult = host.Results().size(); });
  ASSERT_TRUE(window.Run());
  ASSERT_EQ(host.Results().size(), 1U);
  const std::vector<std::int32_t>& progress = window.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  // At most 100 reports, in rising order, with no value sent twice in a row, and the last one 100.
  EXPECT_LE(progress.size(), 100U);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
  EXPECT_EQ(reportsBeforeResult, 0U);
}

// A table that cannot be opened ends the run before the host is asked for any file.
TEST_F(WorkerTest, TableThatCannotBeOpenedEndsTheRunBeforeAnyRequest) {
  worker_.FTableFile = folder_ / "no-table.xlsx";
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsTableOpenError);
  EXPECT_EQ(log_, (Log{"window: run ended"}));
}

// The mixed table fails its check; the worker keeps the error code and the failing cell's row and
// column, and no file is requested.
TEST_F(WorkerTest, TableCheckFailureNamesTheStepAndTheCell) {
  worker_.FTableFile = Fixture("table_mixed_color.xlsx");
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsTableCheckError);
  EXPECT_EQ(worker_.FErrorCode, 64);
  EXPECT_EQ(worker_.FErrorRow, 2);
  EXPECT_EQ(worker_.FErrorCol, 1);
  EXPECT_EQ(log_, (Log{"window: run ended"}));
}

// With the fault proxy installed, starting the spreadsheet fails and the run ends as
// rsExcelStartError without requests.
TEST_F(WorkerTest, SpreadsheetForTheDocumentsThatWillNotStart) {
  InstallFaultProxy("refuse-instance:2");
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsExcelStartError);
  EXPECT_EQ(log_, (Log{"window: run ended"}));
}

// With the spreadsheet's server class unregistered, the run ends as rsTableOpenError and the host
// sees no request.
TEST_F(WorkerTest, SpreadsheetNotInstalled) {
  ASSERT_EQ(ole::UnregisterServerClass("Excel.Application"), ole::S_OK);
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsTableOpenError);
  EXPECT_EQ(host.Requests(), 0);
}

TEST_F(WorkerTest, AbortWhileWaitingForTheHostSendsNoFurtherRequest) {
  const std::string path = File("doc_words.xlsx", "late.xlsx");
  const std::string before = fixtures::ReadBytes(path);
  FakeHost host(log_, {Entry("late.xlsx")});
  // The host takes the request but does not answer, so the worker is left waiting when it is
  // terminated.
  host.StaySilent();
  FakePluginWindow window(log_, worker_, host.Handle());
  // The worker is started directly instead of through window.Run, so the test can act while the
  // run is still going.
  worker_.Resume();
  ASSERT_TRUE(worker_testing::RunEventsUntil([&] { return host.Requests() == 1; }));
  worker_.Terminate();
  ASSERT_TRUE(worker_testing::RunEventsUntil([&] { return window.Ended(); }));
  EXPECT_EQ(worker_.FState, rsAborted);
  // A reply that comes after the end is the window's alone.
  host.AnswerLate(window.Handle());
  QCoreApplication::processEvents();
  EXPECT_EQ(log_, (Log{"host: request", "window: run ended", "window: file late.xlsx"}));
  EXPECT_EQ(fixtures::ReadBytes(path), before);
}

TEST_F(WorkerTest, AbortDuringAFileReportsItAsFailed) {
  worker_.FTableFile = Fixture("table_two_rows.xlsx");
  const std::string path = File("doc_words.xlsx", "busy.xlsx");
  const std::string before = fixtures::ReadBytes(path);
  File("doc_a1.xlsx", "next.xlsx");
  FakeHost host(log_, {Entry("busy.xlsx"), Entry("next.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  // Termination happens at the first progress report, so it reaches the worker in the middle of
  // busy.xlsx.
  window.OnEachProgress([&](std::int32_t) { worker_.Terminate(); });
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsAborted);
  // The posted result may reach the host after the run's end was reported.
  ASSERT_TRUE(worker_testing::RunEventsUntil([&] { return host.Results().size() == 1; }));
  // The position of the end line against the posted result varies, so it is removed before the
  // order is compared.
  std::erase(log_, "window: run ended");
  const std::string size = std::to_string(before.size());
  // The aborted file reports 0 as its new size, the host gets the failure word with 0, and no
  // second file is requested.
  EXPECT_EQ(log_, (Log{"host: request", "window: file busy.xlsx",
                       "window: result 1 step 7 amount 12 sizes " + size + " 0",
                       "host: result 0x82 0"}));
  EXPECT_EQ(host.Requests(), 1);
  // The workbook keeps its bytes and no backup is made.
  EXPECT_EQ(fixtures::ReadBytes(path), before);
  EXPECT_FALSE(fixtures::Exists(path + ".bak"));
}

TEST_F(WorkerTest, PauseHoldsTheWorkerAtTheLowestPriority) {
  File("doc_a1.xlsx", "held.xlsx");
  FakeHost host(log_, {Entry("held.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  // Set before the start, so the worker takes its first file and then waits at the lowest
  // priority.
  worker_.FPaused = true;
  worker_.Resume();
  ASSERT_TRUE(worker_testing::RunEventsUntil([&] {
    return worker_.FFileReady && worker_.Priority() == vcl::TThreadPriority::tpLowest;
  }));
  // The file has been handed to the worker, but no result exists yet while it is paused.
  EXPECT_EQ(log_, (Log{"host: request", "window: file held.xlsx"}));  // taken by nobody
  // Clearing the flag lets the run finish, and the priority goes back to normal.
  worker_.FPaused = false;
  ASSERT_TRUE(worker_testing::RunEventsUntil([&] { return window.Ended(); }));
  EXPECT_EQ(worker_.FState, rsCompleted);
  EXPECT_EQ(worker_.Priority(), vcl::TThreadPriority::tpNormal);
  ASSERT_EQ(host.Results().size(), 1u);
  EXPECT_EQ(host.Results()[0].Flags, 0x52u);
}

TEST_F(WorkerTest, RunUsesTheOptionsThatHeldAtItsStart) {
  worker_.FSearchFlags = sfSaveByMask;
  worker_.FBackup = false;
  SetRunOptions({0, "[N]_first.[E]"});
  File("doc_words.xlsx", "one.xlsx");
  File("doc_a1.xlsx", "two.xlsx");
  FakeHost host(log_, {Entry("one.xlsx"), Entry("two.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  bool changed = false;
  // Only the first report changes the options; the check below shows the second file still used
  // the mask that held at the start.
  window.OnEachProgress([&](std::int32_t) {
    if (!changed) SetRunOptions({ffBold, "[N]_second.[E]"});
    changed = true;
  });
  ASSERT_TRUE(window.Run());
  EXPECT_TRUE(fixtures::Exists(folder_ / "one_first.xlsx"));
  EXPECT_TRUE(fixtures::Exists(folder_ / "two_first.xlsx"));
  EXPECT_FALSE(fixtures::Exists(folder_ / "two_second.xlsx"));
}

TEST_F(WorkerTest, RequestWithoutAHandlerEndsTheRunAsAborted) {
  FakeHost host(log_, {Entry("a.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  // Without a handler the worker cannot ask for a file; it ends as rsAborted and keeps the
  // exception with the message checked below.
  worker_.OnNeedNextFile = nullptr;
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsAborted);
  ASSERT_TRUE(worker_.FatalException());
  try {
    std::rethrow_exception(worker_.FatalException());
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Please specify function");
  }
  EXPECT_EQ(worker_.FEngine, nullptr);
}

TEST_F(WorkerTest, WorkbookThatWouldNotCloseEndsTheRunAsAborted) {
  // With Close made to fail, the worker stops after taking the file: it reports no result and ends
  // as rsAborted with a fatal exception kept.
  InstallFaultProxy("fail:Add.Close");
  File("doc_grow.xlsx", "stuck.xlsx");
  FakeHost host(log_, {Entry("stuck.xlsx")});
  FakePluginWindow window(log_, worker_, host.Handle());
  ASSERT_TRUE(window.Run());
  EXPECT_EQ(worker_.FState, rsAborted);
  EXPECT_TRUE(worker_.FatalException());
  EXPECT_EQ(log_, (Log{"host: request", "window: file stuck.xlsx", "window: run ended"}));
}

}  // namespace
