// The table editor as the main window sees it: opened modally in one of
// three modes, shown again when the main window is restored after the
// editor was minimised, and freed when the plug-in's window closes.
#pragma once

#include <cstdint>

enum TTableEditorMode : std::uint8_t { emNew = 0, emEdit = 1, emShowError = 2 };
struct TTableCell { std::int32_t Row = 0; std::int32_t Col = 0; };
// Opens the table editor modally; returns when it closes or is minimised.
void OpenTableEditor(TTableEditorMode Mode, const TTableCell* Cell, std::int32_t ErrorKind);
// The main window was restored: an editor that was minimised (still opened) is shown again
// modally, and in emNew mode its saved table becomes the main window's table.
void ShowTableEditorAgain();
// StartPlugin's end: frees the editor window, discarding what it holds.
void FreeTableEditor();
// The library's load: the editor's English default texts (ids 243 to 248).
void RegisterEditorTexts();

// ---------------------------------------------------------------------------
// The editor window itself, and the rules it follows that need no pixels.

#include <QDialog>

#include <memory>
#include <string>

#include "system/Messages.h"
#include "vcl/TStrings.h"

namespace Ui {
class TDocForm;
}

// The message the editor posts to itself after showing a faulty cell.
inline constexpr win::UINT WM_SHOW_CELL_ERROR = win::WM_USER + 25;
// The editor's caption, which no text id replaces; also its message boxes' title.
inline constexpr const char* kDocFormTitle = "Translation table";

// The name without its last extension: "archive.tar" for "archive.tar.xls",
// "" for ".xls", the name itself when it has no ".".
std::string StripExtension(const std::string& S);
// The part of a path after its last "/".
std::string ExtractFileName(const std::string& Path);
// Whether the file name's extension, in lower case, is ".txt".
bool IsTextTable(const std::string& Path);
// "Translation_Table" + the first number from 1 whose name exists neither as
// a file nor as a folder + ".xls", in the folder (given with its trailing "/").
std::string FreeTableName(const std::string& Folder);
// The explanation of a faulty table cell by the table reader's step code,
// a carriage return, and the request to format the whole cell.
std::string CellErrorMessage(std::int32_t ErrorKind);
// The save question for the table's file.
std::string SaveQuestion(const std::string& FileName);

class TDocForm : public QDialog {
 public:
  explicit TDocForm(QWidget* Owner);
  ~TDocForm() override;

  // The window's handle in the message layer (WM_SYSCOMMAND, WM_SHOW_CELL_ERROR).
  win::HWND Handle() const;

  void LoadTable(const std::string& TableName);
  void FormCreate();
  void FormShow();
  void WMShowCellError();
  void WMSysCommand(win::WPARAM Command);

  // Shows the window modally until it closes or is minimised.
  void ShowModal();

  // Each opening shows the sheet, or for a text table the memo, filling
  // the window; the other is hidden.
  void ShowTableControl(bool TextTable);

  std::int32_t FErrorRow = 0;
  std::int32_t FErrorCol = 0;
  std::int32_t FErrorKind = 0;
  bool FOpened = false;
  std::string FFileName;
  TTableEditorMode FEditorMode = emNew;

  // The form's OnShow handler: FormShow while an opening waits for its first
  // showing, none afterwards.
  void (TDocForm::*OnShow)() = nullptr;

 public:
  // Escape closes nothing: the window has no Cancel button.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  win::LRESULT WindowProcedure(win::UINT Message, win::WPARAM wParam, win::LPARAM lParam);
  // What the window does when the command gets the default handling.
  void EndModal();
  void CloseCommand();
  // The question asked before every save; Yes, No or Cancel.
  int AskToSave();
  // False when the save failed; the failure was shown.
  bool SaveWorkbook(const std::string& Backup);
  bool SaveTextTable();
  void ReportError(const std::exception& Error);

  std::unique_ptr<Ui::TDocForm> ui;
  std::unique_ptr<win::MessageWindow> FMessages;
  // The text table's file as it was read: its encoding and line break.
  vcl::TStrings FTextLines;
  bool FEndingModal = false;
};

// The editor while it exists within one StartPlugin; null otherwise.
extern TDocForm* DocForm;
