/*
 * Runs the table editor dialog, a single instance kept in DocForm and reused across openings.
 * OpenTableEditor sets the mode and the error cell, loads the table into the sheet container or
 * the text memo, and runs the dialog modally. The first showing of each opening runs FormShow
 * through OnShow. FormShow activates the sheet, then fills in the sample rows or selects the
 * faulty cell. System commands arrive through the message window's procedure; Qt's close and
 * minimise events are rerouted into the same commands. Closing asks to save and ends the modal
 * loop. Minimising also ends the loop but keeps FOpened set, so ShowTableEditorAgain can show the
 * editor again.
 */
#include "documentForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "OrvantaFunctions.h"
#include "PluginIcons.h"
#include "ViReplacer.h"
#include "automation/AutomationError.h"
#include "ole/TOleContainer.h"
#include "system/ErrorText.h"
#include "system/FileApi.h"
#include "system/LastError.h"
#include "system/SpecialFolders.h"
#include "system/TextCodec.h"
#include "TextIds.h"
#include "system/Trace.h"
#include "translator.h"
#include "ui_documentForm.h"
#include "vcl/TAnchorLayout.h"

// Null until the first opening; the destructor and FreeTableEditor set it back to null.
TDocForm* DocForm = nullptr;

namespace {

// English defaults added to the translator by RegisterEditorTexts; a language file's texts for the
// same ids take their place.
constexpr TDefaultText kEditorTexts[] = {
    {txtCellColours, "Text in cell in different colors."},
    {txtCellSizes, "Size of the text is different in cell."},
    {txtCellUnderline, "Underline style is not set for the whole text in the cell."},
    {txtCorrectCell, "Please correct text in the cell"},
    {txtFormatWholeCell, "Please apply formatting for the whole cell."},
    {txtSaveQuestion, "Do you want to save the changes you made to '"},
};

constexpr const char* kSheetClass = "Excel.sheet";

// The sample table of a new table, row by row.
constexpr const char16_t* kSampleTable[3][2] = {{u"WORD", u"word"}, {u"ONE", u"MANY"}, {u"March", u"April"}};

QString FromBytes(const std::string& text) { return QString::fromStdString(text); }
std::string ToBytes(const QString& text) { return text.toStdString(); }
QString Text(std::int32_t id) { return QString::fromUtf8(Translator().GetText(id)); }

// A message box shows a carriage return as a line break, as Windows' does.
QString BoxText(const std::string& text) {
  // CR LF pairs are replaced first, so that each pair becomes one line break rather than two.
  QString shown = FromBytes(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QChar(u'\r'), QChar(u'\n'));
  return shown;
}

std::string ExtractFileExt(const std::string& Path) {
  // Only the file name is searched, so a dot in a folder name is never taken for an extension. The
  // result keeps its dot, as in ".txt".
  const std::string name = ExtractFileName(Path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

ole::Variant CellOf(const ole::Variant& Workbook, std::int32_t Row, std::int32_t Col) {
  // Goes through the Application's Cells, which addresses the active sheet. Rows and columns count
  // from 1, as FormShow's loops use them.
  return Workbook.Call("Application").Call("Cells").Get("Item", {ole::Variant(Row), ole::Variant(Col)});
}

}  // namespace

std::string StripExtension(const std::string& S) {
  const std::size_t dot = S.rfind('.');
  return dot == std::string::npos ? S : S.substr(0, dot);
}

std::string ExtractFileName(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The check ignores case, so "TABLE.TXT" counts as a text table.
bool IsTextTable(const std::string& Path) { return win::AnsiLowerCase(ExtractFileExt(Path)) == ".txt"; }

std::string FreeTableName(const std::string& Folder) {
  // Counts up from 1 and returns the first name that does not exist. If Translation_Table1.xls
  // exists and Translation_Table2.xls does not, the result is the second.
  for (std::uint64_t n = 1;; ++n) {
    std::string name = Folder + "Translation_Table" + std::to_string(n) + ".xls";
    if (!PathExists(name)) return name;
  }
}

std::string CellErrorMessage(std::int32_t ErrorKind) {
  // Any kind not listed gets the general request to correct the cell; kinds 63 and 64 share the
  // colour text.
  std::int32_t explanation = txtCorrectCell;
  switch (ErrorKind) {
    case 63:
    case 64: explanation = txtCellColours; break;
    case 65: explanation = txtCellSizes; break;
    case 66: explanation = txtCellUnderline; break;
    default: break;
  }
  // The '\r' between the two texts becomes a line break through BoxText.
  return std::string(Translator().GetText(explanation)) + '\r' + Translator().GetText(txtFormatWholeCell);
}

std::string SaveQuestion(const std::string& FileName) {
  // For "/tables/Words.xls" this gives the save text, then "Words", then "'?".
  return std::string(Translator().GetText(txtSaveQuestion)) + StripExtension(ExtractFileName(FileName)) + "'?";
}

TDocForm::TDocForm(QWidget* Owner)
    : QDialog(Owner),
      ui(std::make_unique<Ui::TDocForm>()),
      FMessages(std::make_unique<win::MessageWindow>(
          [this](win::UINT Message, win::WPARAM wParam, win::LPARAM lParam) {
            return WindowProcedure(Message, wParam, lParam);
          })) {
  ui->setupUi(this);
  vcl::TAnchorLayout::Install(this);
  // Puts the designer's menu into the layout that TAnchorLayout installed.
  layout()->setMenuBar(ui->MainMenu);
  ui->ExcelContainer->SetCaption(QStringLiteral("Translation Table"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  // "MS Sans Serif" of 11 pixels: Liberation Sans has the metrics of the
  // fonts that stand in for it.
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  setFont(font);
  // Runs last, once the UI is set up.
  FormCreate();
}

TDocForm::~TDocForm() {
  // Clears the global only when it points at this window, so OpenTableEditor and
  // ShowTableEditorAgain never reach a deleted editor through it.
  if (DocForm == this) DocForm = nullptr;
}

win::HWND TDocForm::Handle() const { return FMessages->Handle(); }

void TDocForm::FormCreate() { setWindowIcon(LoadPluginIcon()); }

win::LRESULT TDocForm::WindowProcedure(win::UINT Message, win::WPARAM wParam, win::LPARAM /*lParam*/) {
  // Both messages are answered with 0, as is every other message.
  if (Message == WM_SHOW_CELL_ERROR) WMShowCellError();
  if (Message == win::WM_SYSCOMMAND) WMSysCommand(wParam);
  return 0;
}

void TDocForm::LoadTable(const std::string& TableName) {
  FFileName = TableName;
  // An empty name means a new table, held as a new empty sheet object.
  if (TableName.empty()) {
    ui->ExcelContainer->CreateObject(kSheetClass);
  } else if (IsTextTable(TableName)) {
    // A table that cannot be read leaves the memo empty, so that no other
    // table's text can be saved under its name.
    ui->mmTextContainer->clear();
    // The kept lines are emptied too, so a later save writes none of the previous table's text.
    // The exception below ends the load, and OpenTableEditor traces it.
    FTextLines = vcl::TStrings{};
    vcl::TStrings lines;
    if (!lines.LoadFromFile(TableName)) throw std::runtime_error("Cannot open file \"" + TableName + "\"");
    // Kept so that a save writes the memo back with the file's own encoding and line break.
    FTextLines = lines;
    QStringList shown;
    for (const std::u16string& line : lines.lines) shown << QString::fromStdU16String(line);
    ui->mmTextContainer->setPlainText(shown.join(QChar(u'\n')));
  } else {
    ui->ExcelContainer->CreateObjectFromFile(TableName);
  }
}

void TDocForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Called after the base showing. FormShow sets OnShow to null, and ShowTableEditorAgain does not
  // set it again, so a re-show after a minimise neither refills the sample nor repeats the error
  // message.
  if (OnShow != nullptr) (this->*OnShow)();
}

void TDocForm::ReportError(const std::exception& Error) {
  QMessageBox::critical(this, QString::fromLatin1(kDocFormTitle), FromBytes(Error.what()));
}

void TDocForm::FormShow() {
  // Stays true until CloseCommand clears it; a minimise leaves it set.
  FOpened = true;
  OnShow = nullptr;
  // Text tables and an empty container have no workbook to automate.
  if (ui->ExcelContainer->isHidden() || ui->ExcelContainer->State() == vcl::TObjectState::osEmpty) return;
  try {
    // The object is activated in place before OleObject is read, so that the workbook can be
    // reached.
    ui->ExcelContainer->DoVerb(vcl::ovInPlaceActivate);
    const ole::Variant workbook = ui->ExcelContainer->OleObject();
    if (FEditorMode == emShowError) {
      CellOf(workbook, FErrorRow, FErrorCol).Call("Activate");
      CellOf(workbook, FErrorRow, FErrorCol).Call("Select");
      // The message is posted rather than shown at once, so the box appears after this showing is
      // done and the selected cell is visible.
      win::PostMessage(Handle(), WM_SHOW_CELL_ERROR, 0, 0);
    } else if (FEditorMode == emNew) {
      for (std::int32_t row = 1; row <= 3; ++row) {
        for (std::int32_t col = 1; col <= 2; ++col) {
          // Writes the three sample rows into the first two columns.
          CellOf(workbook, row, col).Put("FormulaR1C1", ole::Variant(kSampleTable[row - 1][col - 1]));
        }
      }
    }
  } catch (const ole::AutomationError& error) {
    // An automation failure is shown, and the editor stays open.
    ReportError(error);
  }
}

void TDocForm::WMShowCellError() {
  QMessageBox::information(this, QString::fromLatin1(kDocFormTitle), BoxText(CellErrorMessage(FErrorKind)));
}

int TDocForm::AskToSave() {
  return QMessageBox::question(this, QString::fromLatin1(kDocFormTitle), FromBytes(SaveQuestion(FFileName)),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

// One backup: an older one goes first; neither step's outcome is looked at.
// A save that fails would lose the edits and leave the table only in its
// backup: the backup takes the table's name again, the failure is shown,
// and the window stays open with the edits.
bool TDocForm::SaveWorkbook(const std::string& Backup) {
  ui->ExcelContainer->DoVerb(vcl::ovInPlaceActivate);
  const ole::Variant workbook = ui->ExcelContainer->OleObject();
  // An object that is no workbook has nothing to save, so the close goes on.
  if (!workbook.IsDispatch()) return true;
  bool moved = false;
  if (!Backup.empty()) {
    if (PathExists(Backup)) win::DeleteFile(Backup);
    // A backup is restored only when this move succeeded.
    moved = win::MoveFile(FFileName, Backup);
  }
  try {
    workbook.Call("SaveAs", {ole::Variant::FromAnsi(FFileName)});
  } catch (const ole::AutomationError& error) {
    if (moved) win::MoveFile(Backup, FFileName);
    ReportError(error);
    return false;
  }
  return true;
}

// A text table that cannot be written keeps the window open with the memo.
bool TDocForm::SaveTextTable() {
  // The memo's text replaces the lines, while the encoding and line break read at load stay.
  FTextLines.SetText(ui->mmTextContainer->toPlainText().toStdU16String());
  if (FTextLines.SaveToFile(FFileName)) return true;
  ReportError(std::runtime_error("The table \"" + FFileName + "\" cannot be saved: " +
                                 win::SysErrorMessage(win::GetLastError())));
  return false;
}

void TDocForm::CloseCommand() {
  // A filled sheet container means a workbook. Otherwise only a text table asks to save, and an
  // empty new sheet closes at once.
  if (ui->ExcelContainer->State() != vcl::TObjectState::osEmpty) {
    std::string backup = FFileName + ".bak";
    // A new table has no file yet, so it gets no backup. It gets a free name in the temp folder,
    // and AdoptNewTable later checks that name.
    if (FFileName.empty()) {
      backup.clear();
      FFileName = FreeTableName(win::GetTempPath());
    }
    const int answer = AskToSave();
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes) {
      // Automation failures raised outside SaveWorkbook's own handler, such as during activation,
      // end here as well.
      try {
        if (!SaveWorkbook(backup)) return;
      } catch (const ole::AutomationError& error) {
        // The close ends here; the window stays open with its object.
        ReportError(error);
        return;
      }
    }
    // Runs after a save or a No; the container is empty afterwards.
    ui->ExcelContainer->DestroyObject();
  } else if (IsTextTable(FFileName)) {
    const int answer = AskToSave();
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes && !SaveTextTable()) return;
  }
  // Cleared so that ShowTableEditorAgain does not reopen a closed editor.
  FOpened = false;
  EndModal();
}

void TDocForm::EndModal() {
  // The flag stops changeEvent from treating a state change made during done() as a minimise by
  // the desktop.
  FEndingModal = true;
  done(QDialog::Rejected);
  FEndingModal = false;
}

void TDocForm::WMSysCommand(win::WPARAM Command) {
  switch (Command) {
    case win::SC_CLOSE:
      CloseCommand();
      break;
    case win::SC_MINIMIZE:
      // Ending the modal loop lets OpenTableEditor return; the main window is then minimised by a
      // posted command. FOpened stays true, so a later restore shows the editor again.
      EndModal();
      if (ViewReplacer != nullptr) win::PostMessage(ViewReplacer->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
      break;
    case win::SC_RESTORE:
      showNormal();
      break;
    default:
      break;
  }
}

// With this empty, the dialog is only ever ended through EndModal.
void TDocForm::reject() {}

// The close box, or the desktop's close, is the close command.
void TDocForm::closeEvent(QCloseEvent* event) {
  // The event is ignored so that Qt does not close the window; CloseCommand decides, and it may
  // keep the window open.
  event->ignore();
  WMSysCommand(win::SC_CLOSE);
}

// A minimise by the desktop is the minimise command, which reaches the
// window as the desktop's message once the change of state is done.
void TDocForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !FEndingModal && (windowState() & Qt::WindowMinimized)) {
    win::PostMessage(Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
  }
}

void TDocForm::ShowTableControl(bool TextTable) {
  ui->ExcelContainer->setVisible(!TextTable);
  ui->mmTextContainer->setVisible(TextTable);
}

void TDocForm::ShowModal() {
  // Clears a minimised state left from before, so the editor shows normally each time.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  exec();
}

namespace {

// The main window takes a new table that was saved as its own.
void AdoptNewTable() {
  // The file exists only if the new table was saved under the name CloseCommand gave it.
  if (DocForm->FEditorMode == emNew && PathExists(DocForm->FFileName)) {
    ViewReplacer->SetTableFileName(FromBytes(DocForm->FFileName));
  }
}

}  // namespace

void OpenTableEditor(TTableEditorMode Mode, const TTableCell* Cell, std::int32_t ErrorKind) {
  // Without a main window there is nothing to open the editor for.
  if (ViewReplacer == nullptr) return;
  std::string table = ToBytes(ViewReplacer->TableFileName());
  bool textTable = false;
  if (Mode == emNew) {
    // An empty name makes LoadTable create a new sheet; textTable stays false, so the sheet is
    // shown.
    table.clear();
  } else {
    // The table is missing, so an error is shown and focus moves to the table's browse control; no
    // editor opens.
    if (!PathExists(table)) {
      QMessageBox::critical(ViewReplacer, ViewReplacer->windowTitle(), Text(txtTableMissing));
      ViewReplacer->FocusTableBrowse();
      return;
    }
    textTable = IsTextTable(table);
  }
  if (DocForm == nullptr) {
    // Created once and centred on its screen; later openings reuse it where it is.
    DocForm = new TDocForm(ViewReplacer);
    DocForm->move(DocForm->screen()->availableGeometry().center() - DocForm->rect().center());
  }
  // A null cell keeps the error cell of an earlier opening.
  if (Cell != nullptr) {
    DocForm->FErrorRow = Cell->Row;
    DocForm->FErrorCol = Cell->Col;
  }
  DocForm->FErrorKind = ErrorKind;
  DocForm->ShowTableControl(textTable);
  try {
    // A load failure is traced and dropped, so the editor still opens.
    DocForm->LoadTable(table);
  } catch (const std::exception&) {
    // The editor opens without a table.
    win::TraceDroppedError("OpenTableEditor: LoadTable");
  }
  DocForm->FEditorMode = Mode;
  // Set before ShowModal so that the first showing runs FormShow.
  DocForm->OnShow = &TDocForm::FormShow;
  DocForm->ShowModal();
  // DocForm is checked again because the modal loop runs events that can free the editor.
  if (DocForm != nullptr) AdoptNewTable();
}

void ShowTableEditorAgain() {
  // Only an editor that was minimised, not one that was closed, is shown again.
  if (DocForm == nullptr || !DocForm->FOpened || ViewReplacer == nullptr) return;
  DocForm->ShowModal();
  if (DocForm != nullptr) AdoptNewTable();
}

void FreeTableEditor() {
  // Deleting null does nothing; the destructor also clears the global.
  delete DocForm;
  DocForm = nullptr;
}

void RegisterEditorTexts() { RegisterDefaultTexts(kEditorTexts); }
