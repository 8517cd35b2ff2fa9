// The engine over legacy binary workbooks (.xls) that LibreOffice made, with
// a real LibreOffice: tables and documents in the binary format are read,
// replaced and written back in that format, with the same results as their
// packages give, and LibreOffice reads the results back.  The program is a
// single test: its runs share one start of LibreOffice, which is counted
// by the office program that the PATH leads to (a wrapper that records each
// start and passes on to the real one).
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "MSExcelFennick.h"
#include "automation/OleObjects.h"
#include "server/SpreadsheetRegistration.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::Fact;
using engine_testing::FactsAbout;
using engine_testing::Fixture;
using fixtures::IsBinaryWorkbook;
using fixtures::ReadBytes;

constexpr std::uint32_t ffAll =
    ffHighlight | ffFontName | ffFontSize | ffFontColor | ffBold | ffItalic | ffUnderline;

void WriteProgram(const std::string& path, const std::string& text) {
  fixtures::WriteBytes(path, text);
  ::chmod(path.c_str(), 0755);
}

// The folder of the real office program, from the soffice on the PATH.
std::string RealProgramFolder() {
  for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    char resolved[PATH_MAX];
    const std::string launcher = std::string(folder) + "/soffice";
    if (::realpath(launcher.c_str(), resolved) != nullptr) return fs::path(resolved).parent_path();
  }
  return {};
}

// LibreOffice behind a counting wrapper, and an application instance that
// holds it from the first run to the last.
class CountedLibreOffice : public testing::Environment {
 public:
  static int Starts() {
    std::ifstream in(counter_);
    int starts = 0;
    for (std::string line; std::getline(in, line);) ++starts;
    return starts;
  }
  // The temporary folder of the whole program.
  static const std::string& TemporaryFolder() { return temporary_; }

  void SetUp() override {
    folder_.emplace();
    counter_ = *folder_ / "starts";
    const std::string real = RealProgramFolder();
    ASSERT_FALSE(real.empty()) << "LibreOffice is not installed (tools/install-deps)";
    const std::string program = *folder_ / "office/program";
    fs::create_directories(program);
    // The office finds its configuration beside its program folder.
    fs::create_directory_symlink(fs::path(real).parent_path() / "share", *folder_ / "office/share");
    WriteProgram(program + "/soffice", "#!/bin/sh\nexec '" + real + "/soffice' \"$@\"\n");
    WriteProgram(program + "/soffice.bin",
                 "#!/bin/sh\n"
                 "case \"$*\" in *--accept=*) echo start >> '" + counter_ + "';; esac\n"
                 "exec '" + real + "/soffice.bin' \"$@\"\n");
    path_.emplace("PATH", program + ":" + std::getenv("PATH"));
    temporary_ = *folder_ / "tmp";
    fs::create_directory(temporary_);
    tmpdir_.emplace("TMPDIR", temporary_);
    registry_.emplace("ORVANTA_REGISTRY", *folder_ / "registry");
    ASSERT_EQ(sheet::RegisterSpreadsheetServer(sheet::ServerLibraryBesideProgram()), ole::S_OK);
    automation_.emplace();
    holder_ = ole::CreateOleObject("Excel.Application");
    holder_.Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(Fixture("table_basic.xls"))});
    EXPECT_EQ(Starts(), 1);
  }

  void TearDown() override {
    holder_.Call("Quit");
    holder_ = ole::Variant();
    EXPECT_EQ(Starts(), 1) << "every run of the program was served by one start of LibreOffice";
    automation_.reset();
    EXPECT_TRUE(fs::is_empty(temporary_)) << "LibreOffice's folders went with it";
    tmpdir_.reset();
    registry_.reset();
    path_.reset();
    folder_.reset();
  }

 private:
  static inline std::string counter_;
  static inline std::string temporary_;
  std::optional<fixtures::TempFolder> folder_;
  std::optional<fixtures::ScopedVariable> path_;
  std::optional<fixtures::ScopedVariable> registry_;
  std::optional<fixtures::ScopedVariable> tmpdir_;
  std::optional<ole::ComScope> automation_;
  ole::Variant holder_;
};

const testing::Environment* const kLibreOffice = testing::AddGlobalTestEnvironment(new CountedLibreOffice);

class LegacyRunTest : public engine_testing::SpreadsheetTest {
 protected:
  // An engine with the table checked and the documents' instance started.
  std::unique_ptr<TMSExcelFennick> Started(const std::string& table, std::uint32_t flags,
                                           std::uint32_t formats = 0) {
    auto engine = std::make_unique<TMSExcelFennick>(nullptr, false, "[N].[E]", flags | sfNoBackup, formats);
    EXPECT_TRUE(engine->OpenTable(Fixture(table))) << table;
    EXPECT_TRUE(engine->CheckTable()) << table << " at step " << engine->FStep;
    EXPECT_TRUE(engine->StartExcel());
    return engine;
  }

  struct Outcome {
    std::int32_t result = 0;
    std::int32_t step = 0;
    std::int32_t count = 0;
  };

  Outcome Run(const std::string& table, const std::string& document, std::uint32_t flags,
              std::uint32_t formats = 0) {
    auto engine = Started(table, flags, formats);
    const std::int32_t result = engine->ProcessFile(document);
    return Outcome{result, engine->FStep, engine->FReplaceCount};
  }
};

// A folder of legacy workbooks and a legacy table, replaced in one run as
// a user would run it.
TEST_F(LegacyRunTest, TwentyWorkbooksInOneRunAreReplacedAndStayBinary) {
  std::vector<std::string> books;
  for (int k = 1; k <= 20; ++k) books.push_back(Copy("doc_words.xls", "book" + std::to_string(k) + ".xls"));
  const int startsBefore = CountedLibreOffice::Starts();
  auto engine = Started("table_basic.xls", 0);
  for (const std::string& book : books) {
    EXPECT_EQ(engine->ProcessFile(book), rcSuccess) << book;
    EXPECT_EQ(engine->FReplaceCount, 12) << book;
    EXPECT_TRUE(IsBinaryWorkbook(book)) << book;
  }
  engine.reset();
  EXPECT_EQ(CountedLibreOffice::Starts(), startsBefore) << "no file of the run started LibreOffice";

  const auto facts = fixtures::LibreOfficeFactsOfEach(books);
  for (const std::string& book : books) {
    const auto& read = facts.count(book) ? facts.at(book) : std::vector<std::string>{};
    EXPECT_EQ(Fact(read, "text Words!A2 "), "Condog dog") << book;
    EXPECT_EQ(Fact(read, "text Words!B2 "), "dog, condog; dog") << book;
    EXPECT_EQ(Fact(read, "value Words!A6 "), "float 42") << book;
    EXPECT_EQ(Fact(read, "text More!B3 "), "one dog") << book;
  }
  // And the application reads its own result back.
  ole::Variant workbook =
      ole::CreateOleObject("Excel.Application").Get("Workbooks").Call("Add", {ole::Variant::FromAnsi(books.back())});
  ole::Variant cell = workbook.Get("Worksheets").Get("Item", {ole::Variant(std::int32_t{1})})
                          .Get("Cells").Get("Item", {ole::Variant(std::int32_t{4}), ole::Variant(std::int32_t{1})});
  EXPECT_EQ(cell.Get("Value").ToString(), u"dog and dog");
}

// While LibreOffice serves the runs, its profile, its own temporary files
// and the conversions lie in one private folder of the application; once
// it ends, nothing of it stays (the environment's end looks at that).
TEST_F(LegacyRunTest, LibreOfficeKeepsEverythingInItsPrivateFolder) {
  const std::string book = Copy("doc_words.xls", "book.xls");
  EXPECT_EQ(Run("table_basic.xls", book, 0).result, rcSuccess);
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(CountedLibreOffice::TemporaryFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("fennick-test-")) continue;  // the tests' own folders
    entries.push_back(name);
    if (!name.starts_with("fennick-libreoffice-")) continue;
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  ASSERT_EQ(entries.size(), 1u) << "only the private folder, no lu*.tmp beside it: " << testing::PrintToString(entries);
  EXPECT_TRUE(entries.front().starts_with("fennick-libreoffice-")) << entries.front();
}

TEST_F(LegacyRunTest, FormatsCopiedByTheFlagsSurvive) {
  const std::string path = Copy("doc_formats.xls", "formats.xls");
  const Outcome outcome = Run("table_formats.xls", path, 0, ffAll & ~ffHighlight);
  ASSERT_EQ(outcome.result, rcSuccess);
  EXPECT_EQ(outcome.count, 4);
  ASSERT_TRUE(IsBinaryWorkbook(path));
  const auto facts = fixtures::LibreOfficeFacts(path);
  EXPECT_EQ(Fact(facts, "text Sheet!A3 "), "LION and LION");
  const std::vector<std::string> runs = FactsAbout(facts, "run Sheet!A3 ");
  ASSERT_EQ(runs.size(), 3u) << testing::PrintToString(runs);
  for (const std::size_t formatted : {0u, 2u}) {
    for (const char* property : {"LION|", "color=#ff0000", "font=Courier New", "size=14pt", "style=italic",
                                 "underline=solid", "weight=bold"}) {
      EXPECT_NE(runs[formatted].find(property), std::string::npos) << runs[formatted];
    }
  }
  EXPECT_EQ(runs[1].find("weight=bold"), std::string::npos) << runs[1];
  EXPECT_EQ(runs[1].find("color=#ff0000"), std::string::npos) << runs[1];
}

TEST_F(LegacyRunTest, WholeCellTakesTheHighlight) {
  const std::string path = Copy("doc_formats.xls", "formats.xls");
  const Outcome outcome = Run("table_formats.xls", path, sfWholeCell, ffHighlight | ffBold);
  ASSERT_EQ(outcome.result, rcSuccess);
  EXPECT_EQ(outcome.count, 1);
  const auto facts = fixtures::LibreOfficeFacts(path);
  EXPECT_EQ(Fact(facts, "text Sheet!A1 "), "LION");
  EXPECT_NE(Fact(facts, "cellstyle Sheet!A1 ").find("background=#ffff00"), std::string::npos)
      << Fact(facts, "cellstyle Sheet!A1 ");
}

// Hyperlink addresses and formulas are replaced as in the packages of the
// same workbooks.
TEST_F(LegacyRunTest, HyperlinksAndFormulasAsInPackages) {
  const std::string links = Copy("doc_protected.xls", "links.xls");
  const std::string linksPackage = Copy("doc_protected.xlsx", "links_package.xlsx");
  const std::string formulas = Copy("doc_formulas.xls", "formulas.xls");
  const std::string formulasPackage = Copy("doc_formulas.xlsx", "formulas_package.xlsx");
  const std::uint32_t linkFlags = sfHyperlinks | sfCaseSensitive;
  const Outcome linkRun = Run("table_basic.xls", links, linkFlags);
  EXPECT_EQ(linkRun.result, rcSuccess);
  EXPECT_EQ(linkRun.count, Run("table_basic.xlsx", linksPackage, linkFlags).count);
  EXPECT_EQ(linkRun.count, 4);
  const Outcome formulaRun = Run("table_basic.xls", formulas, sfFormulas);
  EXPECT_EQ(formulaRun.result, rcSuccess);
  EXPECT_EQ(formulaRun.count, Run("table_basic.xlsx", formulasPackage, sfFormulas).count);
  EXPECT_EQ(formulaRun.count, 2);
  ASSERT_TRUE(IsBinaryWorkbook(links));
  ASSERT_TRUE(IsBinaryWorkbook(formulas));

  auto facts = fixtures::LibreOfficeFactsOfEach({links, linksPackage, formulas, formulasPackage});
  for (const char* fact : {"link Open!A2 ", "link Locked!B1 ", "text Open!A1 ", "text Locked!A1 "}) {
    EXPECT_EQ(Fact(facts[links], fact), Fact(facts[linksPackage], fact)) << fact;
  }
  EXPECT_EQ(Fact(facts[links], "link Open!A2 "), "http://www.dog.example/dog.html");
  EXPECT_EQ(Fact(facts[links], "link Locked!B1 "), "http://dog.example/");
  EXPECT_EQ(Fact(facts[formulas], "formula Formulas!A1 "), "of:=\"dog\"&\"s\"");
  EXPECT_EQ(Fact(facts[formulas], "formula Formulas!A1 "), Fact(facts[formulasPackage], "formula Formulas!A1 "));
  // The binary file holds the new formula's result, worked out by LibreOffice.
  EXPECT_EQ(Fact(facts[formulas], "text Formulas!A1 "), "dogs");
  EXPECT_EQ(Fact(facts[formulas], "text Formulas!B1 "), "plain dog");
}

TEST_F(LegacyRunTest, FaultyLegacyTableIsBlamedOnItsCell) {
  TMSExcelFennick engine(nullptr, true, "[N].[E]", 0, 0);
  ASSERT_TRUE(engine.OpenTable(Fixture("table_mixed_color.xls")));
  EXPECT_FALSE(engine.CheckTable());
  EXPECT_EQ(engine.FRowCount, 1);
  EXPECT_EQ(engine.FStep, 64);
  EXPECT_EQ(engine.FErrorRow, 2);
  EXPECT_EQ(engine.FErrorCol, 1);
}

TEST_F(LegacyRunTest, CutOrFakeLegacyFilesFailAloneAndStayAsTheyWere) {
  const std::string whole = ReadBytes(Fixture("doc_words.xls"));
  const std::string cut = folder_ / "cut.xls";
  fixtures::WriteBytes(cut, whole.substr(0, whole.size() / 2));
  const std::string fake = folder_ / "fake.xls";
  fixtures::WriteBytes(fake, "this is a text file named as a workbook\n");
  const std::string good = Copy("doc_words.xls", "good.xls");
  auto engine = Started("table_basic.xls", 0);
  for (const std::string& bad : {cut, fake}) {
    const std::string before = ReadBytes(bad);
    EXPECT_EQ(engine->ProcessFile(bad), rcFailed) << bad;
    EXPECT_EQ(engine->FStep, psOpening) << bad;
    EXPECT_EQ(ReadBytes(bad), before) << bad;
  }
  EXPECT_EQ(engine->ProcessFile(good), rcSuccess);
  EXPECT_TRUE(IsBinaryWorkbook(good));
}

}  // namespace
