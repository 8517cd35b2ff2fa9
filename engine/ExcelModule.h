// One hidden spreadsheet application instance with at most one workbook
// open in it, driven only by late-bound automation calls: the translation
// table is read through one such object, every document is searched and
// changed through another.
//
// Automation failures reach the caller as ole::AutomationError, except where
// a comment says they are absorbed: creating the application, quitting it,
// looking up the installed version, and everything below ReplaceAll, which
// must never stop a run because one sheet, cell or hyperlink refuses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "tables.h"

// A table cell: row counted from 1, column 1 (find) or 2 (replace with).
struct TCellPos {
  std::int32_t Row = 0;
  std::int32_t Col = 0;
};

// Values of FMode.
inline constexpr std::int32_t fmReplace = 1;
inline constexpr std::int32_t fmJustFind = 128;  // matches are counted, no text is changed

// A row cursor over a find/replace table.
class TAbstractTable {
 public:
  TAbstractTable() = default;
  TAbstractTable(const TAbstractTable&) = delete;
  TAbstractTable& operator=(const TAbstractTable&) = delete;

  // The operations keep their order, so that each has its fixed slot.
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual void OpenFile(const std::string& FileName) = 0;
  virtual void CloseFile() = 0;
  virtual void First() { FRow = 1; }
  // True with the row's texts and cell formats, the cursor on the next row;
  // false at the end of the table.  A failure leaves the cursor on the row.
  virtual bool ReadRow(std::u16string& Find, std::u16string& Replace, TFormating& FindFormat,
                       TFormating& ReplaceFormat) = 0;
  // The cell to blame after ReadRow failed.
  virtual void GetErrorCell(TCellPos& Cell) = 0;

  virtual ~TAbstractTable() = default;

  std::int32_t FRow = 1;      // current table row, from 1
  bool FConnected = false;    // the last Connect created the application object
  std::int32_t FStep = 0;     // table-reading step in progress or last failed, 60 to 68
};

class TFindPattern;

class TExcelObject : public TAbstractTable {
 public:
  // Starts a new application instance; an application that cannot be
  // created leaves FConnected false instead of failing.
  TExcelObject();
  // Closes the workbook unsaved and quits the application when no workbook
  // is left in it; failures are absorbed here (owners that must know call
  // Disconnect(true) first).
  ~TExcelObject() override;

  bool GetVisible() override;
  void SetVisible(bool Value) override;
  // Opens a new workbook made from the file: the application works on a
  // copy and never writes the file unless SaveCopyAndClose names it.
  void OpenFile(const std::string& FileName) override;
  void CloseFile() override;
  bool ReadRow(std::u16string& Find, std::u16string& Replace, TFormating& FindFormat,
               TFormating& ReplaceFormat) override;
  // Never fails.  Column 1 is blamed when its cell still cannot be read.
  void GetErrorCell(TCellPos& Cell) override;

  // Creates a new application instance, even when this object had one.
  void Connect();
  // With QuitIfIdle (and connected): closes the workbook unsaved and quits
  // the application when it holds no workbook any more.  Always releases
  // both references, unless closing or counting failed.
  void Disconnect(bool QuitIfIdle);
  // Writes the workbook as it stands to FileName (over an existing file),
  // then closes it unsaved.  Nothing happens when no workbook is open.
  void SaveCopyAndClose(const std::string& FileName);
  std::int32_t WorkbookCount();

  // Reads the formats of the table cell (FRow, Column), setting FStep 63 to
  // 67 as it goes.  Mixed colours, sizes and underlines fail; mixed bold,
  // italic and font names read as 0 and the empty name.
  void ReadCellFormat(std::int32_t Column, TFormating& Format);

  // Result is Text with every match of Find replaced by Replace (Text itself
  // when nothing matched or in find-only mode); the matches are added to
  // FReplaceCount in both modes.  List, when given, receives one record per
  // replaced occurrence at its place in Result (End = Start + length of
  // Replace - 1); in find-only mode it receives the matches at their places
  // in Text.
  void ReplaceInText(std::u16string_view Text, std::u16string_view Find,
                     std::u16string_view Replace, std::uint32_t Flags, TMatchList* List,
                     std::u16string& Result);

  // Applies one table row to the whole open workbook: cell values,
  // formulas, or hyperlink addresses and then values, as Flags says.  The
  // active sheet and cell are the same afterwards.  Never fails.
  void ReplaceAll(std::u16string_view Find, std::u16string_view Replace, const TFormating* Format,
                  std::uint32_t Flags);
  // Whether ReplaceAll of the row would find a cell to work on: false only
  // when the application's search finds no cell in any sheet that
  // ReplaceAll would search, and never for hyperlinks.  Such a ReplaceAll
  // changes the view alone, and nothing of what it does to it stays once
  // another ReplaceAll has followed.  Never fails: true when the search
  // cannot tell.
  bool RowFindsCells(std::u16string_view Find, std::uint32_t Flags);
  // LookIn 1: cell values; 2: formulas.  Never fails.
  void SearchWorkbook(std::u16string_view Find, std::u16string_view Replace, std::uint32_t Flags,
                      std::int32_t LookIn);

  ole::Variant FApplication;         // empty when there is none
  ole::Variant FWorkbook;            // the workbook OpenFile opened, or empty
  std::uint32_t FFormatFlags = 0;    // formats copied onto replaced text (ff* bits)
  std::int32_t FReplaceCount = 0;    // matches since the last OpenFile
  std::int32_t FMode = fmReplace;
  const TFormating* FFormat = nullptr;  // replace-with cell of the row being applied; not owned

 private:
  // Reused from cell to cell: the matches of ReplaceInText's own, and those
  // a found cell's formats are copied onto.
  TMatchList FTextMatches;
  TMatchList FCellMatches;

  struct TCellSearch;

  void ReplaceInText(std::u16string_view Text, const TFindPattern& Find, std::u16string_view Replace,
                     TMatchList* List, std::u16string& Result);
  // The cells of each sheet that ReplaceAll searches in FWorkbook.
  const std::vector<ole::Variant>& SearchedCells();
  ole::Variant TableCell(std::int32_t Column) const;
  void ReadFormatOf(const ole::Variant& Cell, TFormating& Format);
  void SearchSheet(const TCellSearch& Search, const ole::Variant& Worksheets, std::int32_t Index);
  void ReplaceInCell(const TCellSearch& Search, const ole::Variant& Cell);
  void ApplyFormats(const ole::Variant& Cell, const TMatchList& Matches,
                    std::int32_t ReplaceLength) const;
  void ReplaceInHyperlinks(std::u16string_view Find, std::u16string_view Replace);
  void ReplaceInSheetHyperlinks(std::int32_t Index, std::u16string_view Find,
                                std::u16string_view Replace);

  std::vector<ole::Variant> FSearchedCells;
  ole::Variant FSearchedOf;  // the workbook FSearchedCells are of
  // The arguments of the application's Find, kept from row to row: every
  // row of a table searches, and most of them are the same each time.
  std::array<ole::Variant, 8> FFindArguments;
};

// The major version of the installed spreadsheet application, from the
// ProgID registered for its class; 0 when there is none.
std::int32_t GetExcelVersion();

// The number the decimal digits of Text form, every other character
// skipped; wraps at 32 bits.
std::int32_t DigitsToInt(std::string_view Text);
