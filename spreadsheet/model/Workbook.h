// A workbook read from an Office Open XML package: its sheets in tab order,
// its date system, shared strings and styles, and the bookkeeping that
// decides which parts a save rewrites.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CellRange.h"
#include "RichText.h"
#include "package/FileFormat.h"

namespace pugi {
class xml_document;
class xml_node;
}

namespace sheet {

class EditableRuns;
class ListIndex;
struct List;
class PartRoles;
class Package;
class Relationships;
class SharedStrings;
class Styles;
class Worksheet;

class Workbook {
 public:
  // Raises an automation error that says what is wrong with the file.
  explicit Workbook(std::shared_ptr<const std::string> bytes);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // A new workbook with one empty worksheet.
  static std::unique_ptr<Workbook> CreateBlank();

  // All sheets in tab order; chart sheets and other kinds have no worksheet.
  Worksheet* SheetAtTab(std::size_t tab) const;
  std::size_t TabOf(const Worksheet& worksheet) const;
  // The worksheets alone, in tab order.
  std::size_t WorksheetCount() const;
  Worksheet& WorksheetAt(std::size_t index) const;

  // Whether a sheet of any kind has the name, without regard to case.
  bool HasSheetNamed(std::u16string_view name) const;

  std::size_t ActiveTab() const { return activeTab_; }
  void Activate(const Worksheet& worksheet);

  bool Date1904() const { return date1904_; }
  const SharedStrings& Strings() const { return *strings_; }
  std::size_t AddString(RichString text);
  std::size_t AddPlainString(std::u16string_view text);
  // See SharedStrings::KeepOtherChildren.
  void KeepStringChildren(std::size_t from, std::size_t to);
  Styles& StyleSheet() { return *styles_; }
  const Styles& StyleSheet() const { return *styles_; }
  Relationships& RelationshipsOf(const Worksheet& worksheet);

  // The lists of all worksheets, read when first asked for.
  ListIndex& Lists();
  // Gives a column of a list a new name, and every structured reference
  // to the column in the workbook (cells, defined names, the lists' own
  // formulas) with it, as Excel does.
  void RenameListColumn(List& list, std::size_t column, const std::u16string& name);

  // The runs of the one cell whose characters' fonts are being changed,
  // held open so that the cell's string is stored once, not at every
  // change: until the string table gains a string, a cell is written or
  // stores a string, or the workbook is saved (see CellFont).
  EditableRuns* OpenRuns(const Worksheet& worksheet, CellPos pos);
  // Stores the runs held open, then opens those of this cell's text.
  EditableRuns& OpenRunsOf(Worksheet& worksheet, CellPos pos, const RichString& text);
  // Stores the runs held open into their cell, if any.
  void StoreOpenRuns();
  // Their cell had a style of its own when they last changed.
  void NoteOpenRunsChanged(bool cellStyled);

  // A cell of the worksheet changed; `formulaTouched` when it had or now
  // has a formula.
  void NoteCellChanged(Worksheet& worksheet, bool formulaTouched);

  // The package as it stands now.
  std::string Save();

  // A view of the workbook hears of each change that it shows, whoever made
  // it: a cell's content or format, the active sheet, a sheet's active cell
  // or selection.  One watcher at a time; an empty function removes it.
  void SetViewWatcher(std::function<void()> watcher) { viewWatcher_ = std::move(watcher); }
  void NoteShownChange() const {
    if (viewWatcher_) viewWatcher_();
  }

  // Where the workbook was last saved as itself; a workbook made from a
  // file (a copy) or a new one has no name yet.
  const std::string& FullName() const { return fullName_; }
  void SetFullName(std::string path) { fullName_ = std::move(path); }

  // The format of the file the workbook was read from or last saved as
  // itself (a legacy workbook is read through a package made from it);
  // none for a new workbook.
  std::optional<FileFormat> StoredFormat() const { return storedFormat_; }
  void SetStoredFormat(FileFormat format) { storedFormat_ = format; }

 private:
  struct Sheet {
    std::u16string name;
    std::unique_ptr<Worksheet> worksheet;
  };

  void ReadMainPart();
  void ReadStyles();
  void ReadSharedStrings();
  void ReadSheets(PartRoles& roles);
  std::unique_ptr<Worksheet> ReadWorksheet(const std::string& part, const std::u16string& name, bool hidden);
  // Nothing when the sheet cannot be read so.
  std::unique_ptr<Worksheet> ReadWorksheetInPieces(const std::string& part, std::string_view text,
                                                   const std::u16string& name, bool hidden);
  pugi::xml_node Root() const;
  pugi::xml_node RequireBookView();
  void RequireStringsPart();
  void WriteStringsThroughTable();
  void RequireStylesPart();
  void CompactStrings();
  void DropCalcChain();
  void MarkFullCalcOnLoad();
  void NameListColumnsAfterHeaders(Worksheet& worksheet);
  void RefreshChartCaches();

  struct OpenCellRuns;

  std::unique_ptr<Package> package_;
  std::string mainPart_;
  std::vector<Sheet> sheets_;
  std::unique_ptr<SharedStrings> strings_;
  std::unique_ptr<ListIndex> lists_;
  std::string stringsPart_;
  std::unique_ptr<Styles> styles_;
  std::unique_ptr<pugi::xml_document> defaultStyles_;  // until the file needs a styles part
  std::string stylesPart_;
  bool date1904_ = false;
  std::size_t activeTab_ = 0;
  std::size_t loadedActiveTab_ = 0;
  bool hasFormulas_ = false;
  bool contentChanged_ = false;
  bool formulasChanged_ = false;
  bool calcFlagSet_ = false;
  std::string fullName_;
  std::function<void()> viewWatcher_;
  std::optional<FileFormat> storedFormat_ = FileFormat::ZipPackage;
  std::unique_ptr<OpenCellRuns> openRuns_;
};

}  // namespace sheet
