// Saving: only the changed parts are rewritten, every other part is copied
// byte for byte, the target is replaced whole or not at all, and no file
// stays open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "FileFixtures.h"
#include "OtherReaders.h"
#include "SheetTestSupport.h"
#include "automation/AutomationError.h"
#include "system/FileApi.h"

namespace sheet {
namespace {

using test::CellAt;
using test::Fixture;
using test::OpenWorkbook;

using test::Path;

// Reads the package listing that openpyxl reports and maps each part's name to the last word of
// its "part " line. The name runs from just after the five-character prefix "part " up to the last
// blank, so a name with blanks in it stays whole. For example, "part xl/workbook.xml 1f2e" gives
// the key "xl/workbook.xml" with the value "1f2e".
std::map<std::string, std::string> PartHashes(const std::string& path) {
  std::map<std::string, std::string> hashes;
  for (const std::string& line : test::LinesStartingWith(test::OpenpyxlFacts(path), "part ")) {
    const std::size_t blank = line.rfind(' ');
    hashes[line.substr(5, blank - 5)] = line.substr(blank + 1);
  }
  return hashes;
}

// Lists each part of after whose value differs from before, or that before lacks, and then each
// part of before that after lacks, marked with a leading "-". Both maps iterate in name order, so
// changed and added parts come sorted, followed by the removed ones, also sorted. This is why the
// expected lists below end with "-xl/calcChain.xml".
std::vector<std::string> ChangedParts(const std::string& before, const std::string& after) {
  const auto a = PartHashes(before);
  const auto b = PartHashes(after);
  std::vector<std::string> changed;
  for (const auto& [name, hash] : b) {
    const auto old = a.find(name);
    if (old == a.end() || old->second != hash) changed.push_back(name);
  }
  for (const auto& [name, hash] : a) {
    if (!b.count(name)) changed.push_back("-" + name);
  }
  return changed;
}

using fixtures::FolderEntries;

using Parts = std::vector<std::string>;

TEST(SaveTest, OnlyTheChangedPartsAreRewritten) {
  fixtures::TempFolder folder;
  const std::string original = Fixture("excel_like.xlsm");
  ole::Variant workbook = OpenWorkbook(original);

  // With no write at all, the copy must equal the file it came from byte for byte, not only part
  // by part.
  const std::string unchanged = folder / "unchanged.xlsm";
  workbook.Call("SaveCopyAs", {Path(unchanged)});
  EXPECT_EQ(fixtures::ReadBytes(unchanged), fixtures::ReadBytes(original)) << "nothing changed: the same file";

  // A number lands in the worksheet alone, so sharedStrings.xml is not among the changed parts
  // here.
  CellAt(workbook, 1, 3, 1).Put("FormulaR1C1", ole::Variant(u"30"));
  const std::string number = folder / "number.xlsm";
  workbook.Call("SaveCopyAs", {Path(number)});
  EXPECT_EQ(ChangedParts(original, number), (Parts{"xl/workbook.xml", "xl/worksheets/sheet1.xml"}));

  // The same cell now holds a text, which adds sharedStrings.xml to the parts that differ from the
  // original.
  CellAt(workbook, 1, 3, 1).Put("FormulaR1C1", ole::Variant(u"a new text"));
  const std::string text = folder / "text.xlsm";
  workbook.Call("SaveCopyAs", {Path(text)});
  EXPECT_EQ(ChangedParts(original, text),
            (Parts{"xl/sharedStrings.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));

  // A formula and a font change are made together. The expected list then also takes in
  // styles.xml, the content types and the workbook's relationships, and drops calcChain.xml from
  // the package.
  CellAt(workbook, 1, 4, 5).Put("Formula", ole::Variant(u"=A1"));
  CellAt(workbook, 1, 1, 1).Get("Font").Put("Italic", ole::Variant(true));
  const std::string formula = folder / "formula.xlsm";
  workbook.Call("SaveCopyAs", {Path(formula)});
  EXPECT_EQ(ChangedParts(original, formula),
            (Parts{"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                   "xl/styles.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml", "-xl/calcChain.xml"}));
  // Macros, custom XML, the other sheet and the document properties stay
  // byte for byte in every copy.
}

TEST(SaveTest, ChartsImagesCommentsAndDefinedNamesSurvive) {
  fixtures::TempFolder folder;
  const std::string original = Fixture("values.xlsx");
  ole::Variant workbook = OpenWorkbook(original);
  // The first index of CellAt picks the sheet, so this write touches the second sheet, the one
  // with the chart.
  CellAt(workbook, 2, 1, 1).Put("FormulaR1C1", ole::Variant(u"changed"));  // the sheet with the chart
  CellAt(workbook, 1, 1, 6).Put("FormulaR1C1", ole::Variant(u"commented"));
  const std::string saved = folder / "saved.xlsx";
  workbook.Call("SaveCopyAs", {Path(saved)});
  // Only the two written sheets and the parts listed with them differ. The chart, image, comment
  // and defined-name parts are absent from this list, so they are byte-identical to the original.
  EXPECT_EQ(ChangedParts(original, saved),
            (Parts{"[Content_Types].xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                   "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
  // Parts of the first sheet that the writes did not model must still be in its rewritten XML.
  const std::string sheet = test::PackagePart(saved, "xl/worksheets/sheet1.xml");
  for (const char* kept : {"<mergeCell ref=\"G1:H2\"/>", "<conditionalFormatting", "<dataValidation ",
                           "<legacyDrawing"}) {
    EXPECT_NE(sheet.find(kept), std::string::npos) << kept;
  }
  const auto office = test::LibreOfficeFacts(saved);
  EXPECT_TRUE(test::HasLine(office, "text Second!A1 changed"));
  EXPECT_TRUE(test::HasLine(office, "text Values!F1 commented"));
}

// Twenty texts go into one cell in turn, and only the last must survive into the shared strings.
TEST(SaveTest, RepeatedWritesLeaveNoUnusedStrings) {
  fixtures::TempFolder folder;
  ole::Variant workbook = OpenWorkbook(Fixture("excel_like.xlsm"));
  ole::Variant cell = CellAt(workbook, 1, 10, 1);
  for (int i = 0; i < 20; ++i) cell.Put("FormulaR1C1", ole::Variant(u"draft " + test::U(std::to_string(i))));
  // Bolding characters 1 to 5 turns the last text into a string with runs, so the kept string is
  // rich text rather than plain.
  cell.Call("Characters", {ole::Variant(std::int32_t{1}), ole::Variant(std::int32_t{5})})
      .Get("Font")
      .Put("Bold", ole::Variant(true));
  const std::string saved = folder / "strings.xlsm";
  workbook.Call("SaveCopyAs", {Path(saved)});
  const std::string strings = test::PackagePart(saved, "xl/sharedStrings.xml");
  // A uniqueCount of 6 means the nineteen earlier drafts left nothing behind; a check that "draft
  // 3" is gone follows.
  EXPECT_NE(strings.find("uniqueCount=\"6\""), std::string::npos) << "five strings and the last one";
  EXPECT_EQ(strings.find("draft 3"), std::string::npos);
  ole::Variant again = OpenWorkbook(saved);
  EXPECT_TRUE(CellAt(again, 1, 10, 1).Get("Value") == ole::Variant(u"draft 19"));
  EXPECT_TRUE(CellAt(again, 1, 1, 4).Get("Value") == ole::Variant(u"Hello World"));
  // A second copy of the same workbook is the same.
  const std::string second = folder / "second.xlsm";
  // Saving again without further writes must give the same shared-strings part, so the way strings
  // are numbered and written does not drift from one save to the next.
  workbook.Call("SaveCopyAs", {Path(second)});
  EXPECT_EQ(test::PackagePart(second, "xl/sharedStrings.xml"), strings);
}

// Excel writes only the strings that cells use: a text that writes
// replaced is gone from the package, the strings after it are renumbered in
// every part that refers to them (other worksheets, a macro sheet), and
// the strings still in use keep their runs as the file had them.  Nor do
// the copies of cells' texts keep it: Excel renews them when it saves.
TEST(SaveTest, StringsNoCellUsesAreGoneAndTheRestRenumbered) {
  fixtures::TempFolder folder;
  const std::string original = Fixture("excel_lists.xlsx");
  ole::Variant workbook = OpenWorkbook(original);
  // Three cells of the first column and one of the fifth all become "Atlantis", so the texts they
  // held are candidates for removal.
  for (const auto& [row, column] : {std::pair{2, 1}, {3, 1}, {4, 1}, {3, 5}}) {
    CellAt(workbook, 1, row, column).Put("FormulaR1C1", ole::Variant(u"Atlantis"));
  }
  const std::string saved = folder / "strings.xlsx";
  workbook.Call("SaveCopyAs", {Path(saved)});
  EXPECT_EQ(fixtures::OutputProblems(saved, {"Zanzibar"}), std::vector<std::string>{});
  const std::string strings = test::PackagePart(saved, "xl/sharedStrings.xml");
  const std::string before = test::PackagePart(original, "xl/sharedStrings.xml");
  // Each item is cut from the original from its start up to its "</si>" and must appear unchanged
  // in the saved part. This checks that strings still in use keep their runs and phonetic data.
  for (const char* item : {"<si><r><t xml:space=\"preserve\">plain </t></r>", "<rPh sb=\"0\" eb=\"2\">"}) {
    const std::size_t at = before.find(item);
    ASSERT_NE(at, std::string::npos) << item;
    const std::string whole = before.substr(at, before.find("</si>", at) - at);
    EXPECT_NE(strings.find(whole), std::string::npos) << whole << " in " << strings;
  }
  // The total and unique counts after the writes, with the replaced texts gone and "Atlantis"
  // stored once.
  EXPECT_NE(strings.find(R"(count="11" uniqueCount="8")"), std::string::npos) << strings;
  // The macro sheet's reference to a shared string must now use the renumbered index 6.
  EXPECT_NE(test::PackagePart(saved, "xl/macrosheets/sheet1.xml").find("<v>6</v>"), std::string::npos);
  // The copies of the cells' texts: the chart's, and the formula's result,
  // which is calculated again when the file is next opened.
  const std::string chart = test::PackagePart(saved, "xl/charts/chart1.xml");
  // The chart's cached copies of the written cells must show the new text, both in a series title
  // and in two points in a row.
  for (const char* point : {R"(<c:pt idx="0"><c:v>Atlantis</c:v></c:pt></c:strCache></c:strRef></c:tx>)",
                            R"(<c:pt idx="0"><c:v>Atlantis</c:v></c:pt><c:pt idx="1"><c:v>Atlantis</c:v></c:pt>)"}) {
    EXPECT_NE(chart.find(point), std::string::npos) << point << " in " << chart;
  }
  const auto calculated = test::LibreOfficeFacts(saved);
  // LibreOffice's calculated values confirm that the strings still in use are read back unchanged,
  // and that the written cell now shows "Atlantis".
  for (const char* fact : {"text Macro1!A1 macro text", "text Sales!G2 Atlantis Ltd", "text Sales!E2 \xE6\xBC\xA2\xE5\xAD\x97",
                           "text Sales!E1 plain bold", "text Sales!A5 Total", "text Sales!A3 Atlantis"}) {
    EXPECT_TRUE(test::HasLine(calculated, fact)) << fact;
  }

  // Strings that a sheet no write touched refers to move as well (the
  // protected sheet's come after the first sheet's).
  ole::Variant rich = OpenWorkbook(Fixture("richtext.xlsx"));
  // In this workbook only the first sheet is written, yet the strings of the locked sheet, which
  // come after it, must still resolve to their texts.
  CellAt(rich, 1, 1, 3).Put("FormulaR1C1", ole::Variant(u"replaced"));  // "link text"
  const std::string shifted = folder / "richtext.xlsx";
  rich.Call("SaveCopyAs", {Path(shifted)});
  EXPECT_EQ(fixtures::OutputProblems(shifted, {"link text"}), std::vector<std::string>{});
  // The hyperlink's display attribute copies its cell's text, so it must follow the new value.
  EXPECT_NE(test::PackagePart(shifted, "xl/worksheets/sheet1.xml").find(R"(display="replaced")"), std::string::npos)
      << "the hyperlink's copy of its cell's text follows the cell";
  const auto facts = test::OpenpyxlFacts(shifted);
  for (const char* fact : {"cell Rich!C1 s 'replaced'", "cell Rich!A8 s 'italic'", "cell Locked!A1 s 'secret'",
                           "cell Locked!B1 s 'locked link'"}) {
    EXPECT_TRUE(test::HasLine(facts, fact)) << fact;
  }
}

TEST(SaveTest, ReplacesAnExistingFileKeepingItsMode) {
  fixtures::TempFolder folder;
  const std::string target = folder / "target.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  // A mode other than the default is set, so that keeping it can be seen after the target is
  // replaced.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
  workbook.Call("SaveCopyAs", {Path(target)});
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits
  // that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("table.xlsx")));
  // The folder listing after the save shows whether a temporary file was left beside the target.
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"target.xlsx"})) << "no temporary file left";
}

TEST(SaveTest, AFailedSaveLeavesTheOldFileWhole) {
  fixtures::TempFolder folder;
  const std::string target = folder / "readonly.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  // With the read-only attribute set, the save must fail and leave the target's bytes unchanged.
  ASSERT_TRUE(win::SetFileAttributes(target, win::FILE_ATTRIBUTE_READONLY));
  ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
  EXPECT_THROW(workbook.Call("SaveCopyAs", {Path(target)}), ole::AutomationError);
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("find.xlsx")));

  // A folder in the target's place and a path whose parent folder does not exist must both fail.
  // Neither may leave a file of any kind behind in the folder.
  const std::string folderTarget = folder / "a folder";
  std::filesystem::create_directory(folderTarget);
  EXPECT_THROW(workbook.Call("SaveCopyAs", {Path(folderTarget)}), ole::AutomationError);
  EXPECT_THROW(workbook.Call("SaveCopyAs", {Path(folder / "missing/x.xlsx")}), ole::AutomationError);
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a folder", "readonly.xlsx"}));
}

TEST(SaveTest, AFileHeldExclusivelyIsNeitherReadNorReplaced) {
  fixtures::TempFolder folder;
  const std::string target = folder / "held.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  {
    // The third argument, 0, shares nothing, so while the holder exists neither opening this file
    // nor saving over it may succeed.
    fixtures::FileHolder holder(target, win::GENERIC_READ | win::GENERIC_WRITE, 0);
    ASSERT_TRUE(holder.Opened());
    EXPECT_THROW(OpenWorkbook(target), ole::AutomationError);
    ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
    EXPECT_THROW(workbook.Call("SaveCopyAs", {Path(target)}), ole::AutomationError);
  }
  // Once the holder is released at the end of the block, the file must still hold its original
  // bytes.
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("find.xlsx")));
}

// The text of the automation error that a save raises, or "" when it saves.
std::string SaveError(ole::Variant& workbook, const std::string& path) {
  try {
    workbook.Call("SaveCopyAs", {Path(path)});
    return "";
  } catch (const ole::AutomationError& error) {
    return error.what();
  }
}

TEST(SaveTest, ASaveThroughALinkWritesWhereItLeadsAndKeepsIt) {
  fixtures::TempFolder folder;
  const std::string real = folder / "real.xlsx";
  test::CopyFile(Fixture("find.xlsx"), real);
  const std::string link = folder / "link.xlsx";
  // The link's target is relative, so it resolves inside the temporary folder.
  ASSERT_EQ(::symlink("real.xlsx", link.c_str()), 0);
  ole::Variant workbook = OpenWorkbook(link);
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u"through the link"));
  workbook.Call("SaveCopyAs", {Path(link)});
  // The save must write through the link into real.xlsx while the link itself stays a link to the
  // same target.
  EXPECT_EQ(std::filesystem::read_symlink(link), "real.xlsx");
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(real), "cell Find!A1 s 'through the link'"));
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.xlsx", "real.xlsx"}));

  const std::string dangling = folder / "dangling.xlsx";
  // A link to a missing file must fail with a message saying so, and it must not create gone.xlsx;
  // the unchanged listing below shows this.
  ASSERT_EQ(::symlink("gone.xlsx", dangling.c_str()), 0);
  EXPECT_NE(SaveError(workbook, dangling).find("does not exist"), std::string::npos);
  EXPECT_EQ(FolderEntries(folder.Path()),
            (std::vector<std::string>{"dangling.xlsx", "link.xlsx", "real.xlsx"}));
}

// Another program's write lock says it may write the file any time: a copy
// saved under it would be lost to that program's next save.
TEST(SaveTest, AFileThatAnotherProgramLocksForWritingIsNotReplaced) {
  fixtures::TempFolder folder;
  const std::string target = folder / "locked.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
  {
    // Another process takes a traditional record lock for writing on the target. The save must
    // refuse while that lock is held and leave the file as it was.
    const fixtures::ForeignHolder holder(
        target, {"record write lock", true, fixtures::RecordLock::Traditional, F_WRLCK});
    ASSERT_TRUE(holder.Holding());
    EXPECT_NE(SaveError(workbook, target).find("in use by another program"), std::string::npos);
  }
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("find.xlsx")));
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"locked.xlsx"}));
}

TEST(SaveTest, AFullDiskSaysSoAndLeavesTheOldFileWhole) {
  fixtures::TempFolder folder;
  // A file system of 256 KiB is mounted inside the folder. It is filled below with no space left,
  // so that writing the new copy fails.
  fixtures::SmallDisk disk(folder / "disk", 256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string target = disk / "full.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  disk.FillLeaving(0);
  ole::Variant workbook = OpenWorkbook(Fixture("table.xlsx"));
  EXPECT_NE(SaveError(workbook, target).find("not enough space"), std::string::npos);
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("find.xlsx")));
  // Only the filler and the untouched target may remain on the small disk, so no partial copy is
  // left behind.
  EXPECT_EQ(FolderEntries(disk.Path()), (std::vector<std::string>{"filler", "full.xlsx"}));
}

// As root every folder is writable; a child that has become an ordinary
// user meets the refusal a real user would.
TEST(SaveTest, AFolderTheUserMayNotWriteRefusesTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  fixtures::TempFolder folder;
  const std::string target = folder / "source.xlsx";
  test::CopyFile(Fixture("find.xlsx"), target);
  // Mode 0644 lets the other user read the file and open the workbook, but not write the file.
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  // The child returns 0 when the save fails with an access-denied error, 2 when the save succeeds,
  // and 3 on any other automation error. Only 0 passes.
  const int outcome = fixtures::RunAsNobody([&] {
    try {
      ole::Variant workbook = OpenWorkbook(target);
      CellAt(workbook, 1, 1, 1).Put("Formula", ole::Variant(u"changed"));
      workbook.Call("SaveCopyAs", {Path(target)});
      return 2;  // the save went through
    } catch (const ole::AutomationError& error) {
      return error.Code() == ole::E_ACCESSDENIED ? 0 : 3;
    }
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(fixtures::ReadBytes(target), fixtures::ReadBytes(Fixture("find.xlsx")));
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"source.xlsx"}));
}

TEST(SaveTest, AnOpenWorkbookHoldsNoFileAndMaySaveOverItsOwn) {
  fixtures::TempFolder folder;
  const std::string document = folder / "document.xlsx";
  test::CopyFile(Fixture("find.xlsx"), document);
  ole::Variant workbook = OpenWorkbook(document);
  // Each open descriptor of this process is resolved, and none may lead to the workbook's file
  // once it is open. The error code only keeps a failed resolve from throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    EXPECT_NE(std::filesystem::read_symlink(entry.path(), ignored).string(), document);
  }
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u"pear pie"));
  workbook.Call("SaveCopyAs", {Path(document)});
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(document), "cell Find!A1 s 'pear pie'"));
  // C1 was never written, so its value shows that the parts read from the old file survived being
  // saved over that same file.
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(document), "cell Find!C1 s 'APPLE'"));
}

TEST(SaveTest, SaveAsNamesTheWorkbookAndCloseSavesOnlyWhenAsked) {
  fixtures::TempFolder folder;
  ole::Variant application = test::NewApplication();
  ole::Variant workbooks = application.Get("Workbooks");
  // A workbook added from a file has no name of its own yet, so closing it with a save is refused
  // until SaveAs gives it one.
  ole::Variant workbook = workbooks.Call("Add", {Path(Fixture("table.xlsx"))});
  EXPECT_THROW(workbook.Call("Close", {ole::Variant(true)}), ole::AutomationError) << "no name yet";
  const std::string named = folder / "Translation_Table1.xls";
  workbook.Call("SaveAs", {Path(named)});
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u"SAVED ON CLOSE"));
  // Close with true writes the change into the named file and removes the workbook from the
  // collection.
  workbook.Call("Close", {ole::Variant(true)});
  EXPECT_EQ(workbooks.Get("Count").ToInt32(), 0);
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(named), "cell Sheet!A1 s 'SAVED ON CLOSE'"));

  ole::Variant discarded = workbooks.Call("Add", {Path(named)});
  CellAt(discarded, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u"lost"));
  // Close with false discards the write, so the file keeps the text saved before.
  discarded.Call("Close", {ole::Variant(false), ole::Variant(), ole::Variant()});
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(named), "cell Sheet!A1 s 'SAVED ON CLOSE'"));
}

// Excel takes a list whose column names differ from its header cells for a
// damaged file and drops the list when it repairs it; the names follow the
// header cells, unique and never empty, as Excel keeps them.
TEST(SaveTest, ListColumnNamesFollowTheirHeaderCells) {
  fixtures::TempFolder folder;
  const std::string original = Fixture("list.xlsx");
  ole::Variant workbook = OpenWorkbook(original);
  // A data cell and a cell outside the list are written. The sheet must change while the list part
  // stays byte for byte as it was.
  CellAt(workbook, 1, 2, 1).Put("FormulaR1C1", ole::Variant(u"quince"));  // a data cell
  CellAt(workbook, 1, 1, 5).Put("FormulaR1C1", ole::Variant(u"beside"));  // outside the list
  const std::string data = folder / "data.xlsx";
  workbook.Call("SaveCopyAs", {Path(data)});
  const Parts changed = ChangedParts(original, data);
  EXPECT_NE(std::find(changed.begin(), changed.end(), "xl/worksheets/sheet1.xml"), changed.end());
  EXPECT_EQ(std::find(changed.begin(), changed.end(), "xl/tables/table1.xml"), changed.end());

  // The second header repeats the first one in another case and so becomes "HUE2". The empty
  // header becomes "Column1", after its position in the list.
  CellAt(workbook, 1, 1, 2).Put("FormulaR1C1", ole::Variant(u"Hue"));
  CellAt(workbook, 1, 1, 3).Put("FormulaR1C1", ole::Variant(u"HUE"));
  CellAt(workbook, 1, 1, 1).Put("FormulaR1C1", ole::Variant(u""));
  const std::string headers = folder / "headers.xlsx";
  workbook.Call("SaveCopyAs", {Path(headers)});
  const std::string table = test::PackagePart(headers, "xl/tables/table1.xml");
  for (const char* column : {R"(<tableColumn id="1" name="Column1"/>)", R"(<tableColumn id="2" name="Hue"/>)",
                             R"(<tableColumn id="3" name="HUE2"/>)"}) {
    EXPECT_NE(table.find(column), std::string::npos) << column << " in " << table;
  }
  EXPECT_TRUE(test::HasLine(test::OpenpyxlFacts(headers), "cell Lists!B1 s 'Hue'"));
}

}  // namespace
}  // namespace sheet
