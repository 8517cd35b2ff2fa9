/*
 * Runs the replace window: it reads and writes the run's settings in the ini file and starts one
 * TReplacer worker per Start. It answers the worker's synchronized callbacks by filling the
 * per-file grid sgInfo and the summary grid sgStatus. Files come from the host by message: the
 * worker's request is posted to FHostNotifyWnd, and the host replies through WindowProcedure.
 * WMHostReply then hands the path to the worker by storing FFileName and raising FFileReady.
 * Minimise and restore are mirrored to the host's main window. The table editor and the end-of-run
 * sound go through hooks that can be replaced.
 */
#include "ViReplacer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <utility>

#include "ExcelModule.h"
#include "GridCellPainter.h"
#include "OVTfunctions.h"
#include "OrvantaFunctions.h"
#include "PluginIcons.h"
#include "TextIds.h"
#include "TfrmOptions.h"
#include "ViReplacerLogic.h"
#include "rplOptions.h"
#include "system/FileApi.h"
#include "system/Shell.h"
#include "system/Sound.h"
#include "system/SpecialFolders.h"
#include "system/Trace.h"
#include "tables.h"
#include "translator.h"
#include "ui_ViReplacer.h"
#include "vcl/SysUtils.h"
#include "vcl/TAnchorLayout.h"
#include "vcl/TIniFile.h"
#include "thread/TThread.h"
#include "vcl/TStringGrid.h"

// Stays empty until the host sends hrSettingsFile or LocateSettingsFile searches. A path the host
// sends wins, because the search runs only while the name is empty.
std::string SettingsFileName;
TViewReplacer* ViewReplacer = nullptr;

namespace {

// Declared after the path it clears, so it goes first at unload.
struct TSettingsFileNameRelease {
  TSettingsFileNameRelease() = default;
  TSettingsFileNameRelease(const TSettingsFileNameRelease&) = delete;
  TSettingsFileNameRelease& operator=(const TSettingsFileNameRelease&) = delete;
  ~TSettingsFileNameRelease() { ReleaseSettingsFileName(); }
};
// Never read: only its destructor matters.
const TSettingsFileNameRelease releaseAtUnload;

// Every ini key below is read from and written to this one section.
constexpr const char* kSection = "Fennick_MS_EXCEL";
constexpr const char* kDefaultNameMask = "[N].[E]";
constexpr const char* kHelpFile = "Fennick_Excel.chm";
// Shown in the "All failed" row's size columns, which UpdateStatistics never writes because failed
// files have no sizes.
constexpr const char* kNoSizes = "---";
// The columns of the file grid sgInfo, one row a file below the header.
enum TFileColumn : int { fcName, fcSizeBefore, fcSizeAfter, fcChangedSize, fcAmount, fcStatus };
// The columns and rows of the summary grid sgStatus.
enum TSummaryColumn : int { scLabel, scNumberOfFiles, scSizeBefore, scSizeAfter, scChangedSize };
enum TSummaryRow : int { srHeader, srAllFiles, srAllUnchanged, srAllSuccessful, srAllFailed };
// Each count is its enum's last value plus one, so a value added at the end of an enum also widens
// the grid.
constexpr int kSummaryRows = srAllFailed + 1;
constexpr int kFileColumns = fcStatus + 1;
constexpr int kSummaryColumns = scChangedSize + 1;
constexpr int kRowHeight = 18;
constexpr int kFileColumnWidth = 75;
// sgStatus column widths in TSummaryColumn order; the array's size ties it to the column count.
constexpr std::array<int, kSummaryColumns> kSummaryWidths = {110, 150, 80, 80, 80};
constexpr int kEdgeWidth = 2;  // a 3-D edge

// States, results, grids and messages of the window.
constexpr TDefaultText kWindowTexts[] = {
    {txtNameHeader, "Name"},
    {txtUnchanged, "unchanged"},
    {txtFailed, "failed"},
    {txtSuccessful, "successful"},
    {txtNotSupported, "not supported"},
    {txtProtected, "protected from changes"},
    {txtOperationCompleted, "Operation completed!"},
    {txtOperationAborted, "Operation aborted!"},
    {txtTableOpenError, "Error during opening a Translation Table!"},
    {txtExcelStartError, "Error during launch MS Excel application!"},
    {txtChooseTable, "Will choose an Excel file with table and press to the start button"},
    {txtTableMissing, "Translation table does not exist!"},
    {txtAbortQuestion, "Abort operation?"},
    {txtCheckingTable, "Checking the translation table..."},
    {txtAllFiles, "All files"},
    {txtAllUnchanged, "All unchanged"},
    {txtAllSuccessful, "All successful"},
    {txtAllFailed, "All failed"},
    {txtNumberOfFiles, "Number of files"},
    {txtSizeBefore, "Size before"},
    {txtSizeAfter, "Size after"},
    {txtChangedSize, "Changed size"},
    {txtAmount, "Amount"},
    {txtStatus, "Status"},
    {txtExcelNotDetected, "MS Excel was not detected!"},
    {txtExcelDetected, "MS Excel %s was detected!"},
    {txtLatestExcelDetected, "The latest version of MS Excel was detected!"},
};

// Captions of the controls, numbered from the base id + 2.
constexpr const char* kCaptionTexts[] = {
    "&Start Replace",
    "&Cancel",
    "Help",
    "Will choose an Excel file with table and press to the start button",
    "Parameters:",
    "Search In:",
    "Cas&e sensitive",
    "W&hole Word",
    "&Whole cell",
    "Advanced &Options...",
    "Do not perform replacement. &Just find",
    "Statistics:",
    "Translation &Table:",
    "&Browse...",
    "&New...",
    "E&dit...",
    "Values",
    "Formulas",
    "Hyperlinks",
};
// SetDefaultTexts and TranslateCaptions both start the caption ids here, so kCaptionTexts and the
// order of assignments in TranslateCaptions must list the controls alike.
constexpr std::int32_t kFirstCaptionOffset = 2;

QString Text(std::int32_t id) { return QString::fromUtf8(Translator().GetText(id)); }
QString FromBytes(const std::string& text) { return QString::fromStdString(text); }
std::string ToBytes(const QString& text) { return text.toStdString(); }

std::string ProgramFolder() {
  const std::string program = win::GetProgramFileName();
  // Cuts at the last '/', so "/opt/app/plugin.so" gives "/opt/app". With no slash, rfind gives
  // npos and substr returns the whole name.
  return program.substr(0, program.rfind('/'));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // Unlike ProgramFolder, a path with no slash gives an empty folder, which starts the open dialog
  // in the process's current folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The settings file: the host's, or the one found beside the program.
const std::string& LocateSettingsFile() {
  // Searched at most once while the name is set. hrSettingsFile can replace it, and a null one
  // empties it so that the next call searches again.
  if (SettingsFileName.empty()) SettingsFileName = GetSettingsFileName(ProgramFolder());
  return SettingsFileName;
}

std::int32_t ReadIniInt(const vcl::TIniFile& Ini, const char* Key) {
  // A missing key reads as "0" and a value that is not a number falls back to 0, so both give 0.
  return vcl::StrToIntDef(Ini.ReadString(kSection, Key, "0"), 0);
}

void OpenEditorByDefault(TTableEditorMode Mode, const TTableCell* Cell, std::int32_t ErrorKind) {
  OpenTableEditor(Mode, Cell, ErrorKind);
}

void PlayByDefault(const std::string& WaveFile) {
  // PlayEndSound passes an empty path when the configured file is missing, which falls back to the
  // system beep.
  if (WaveFile.empty()) {
    win::MessageBeep();
  } else {
    win::PlaySound(WaveFile);
  }
}

TTableEditorOpener& EditorOpener() {
  // Built on first call, so a hook installed before the window exists is kept.
  static TTableEditorOpener opener = OpenEditorByDefault;
  return opener;
}

TEndSoundPlayer& SoundPlayer() {
  static TEndSoundPlayer player = PlayByDefault;
  return player;
}

// The form's "MS Sans Serif" 8 point does not exist here.  Liberation Sans
// has Arial's metrics, the nearest to it, so the captions fit their
// controls as the form placed them; Debian's default sans stands in when it
// is missing.
QFont WindowFont() {
  QFont font;
  // The families are tried in this order; the style hint picks any sans-serif font when neither is
  // installed.
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

// A group box shows its caption in bold, its controls in the window's font.
void BoldCaption(QGroupBox* group) {
  QFont bold = group->font();
  bold.setBold(true);
  QFont plain = group->font();
  plain.setBold(false);
  // Qt passes a group's font on to children that have none of their own. Each direct child is
  // therefore given the plain font explicitly, and deeper widgets then inherit plain from it.
  group->setFont(bold);
  for (QWidget* child : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->setFont(plain);
  }
}

}  // namespace

// Runs from releaseAtUnload's destructor.
void ReleaseSettingsFileName() { SettingsFileName.clear(); }

void SetTableEditorOpener(TTableEditorOpener Opener) {
  // An empty function brings back the default instead of being stored, so EditorOpener() can
  // always be called.
  EditorOpener() = Opener ? std::move(Opener) : TTableEditorOpener(OpenEditorByDefault);
}

void SetEndSoundPlayer(TEndSoundPlayer Player) {
  // Same rule as the editor hook: an empty player restores the beep-or-play default.
  SoundPlayer() = Player ? std::move(Player) : TEndSoundPlayer(PlayByDefault);
}

TViewReplacer::TViewReplacer(QWidget* Owner)
    : QDialog(Owner), dlgOpen(this), ui(std::make_unique<Ui::TViewReplacer>()) {
  ui->setupUi(this);
  vcl::TAnchorLayout::Install(this);

  // The desktop's own close button, title bar help and size grip aside, the
  // window looks like its form: a fixed frame is not asked for.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // Set before the bold captions, because BoldCaption copies the group's font, which is the
  // window's font by then.
  SetWindowFont();
  for (QGroupBox* group : {ui->gbTranslationTable, ui->gbParameters, ui->gbStatistics}) BoldCaption(group);
  QFont bold = ui->pnlFilesComment->font();
  bold.setBold(true);
  ui->pnlFilesComment->setFont(bold);
  ui->pnlFilesComment->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // A Linux file dialog matches patterns to the letter, so ".xlsx" tables
  // are named beside ".xls" ones; text tables, which the run and the
  // editor read too, have a filter of their own.
  dlgOpen.Filter = QStringLiteral("Excel file with table (*.xls;*.xlsx)|*.xls;*.xlsx|"
                                  "Text file with table (*.txt)|*.txt");

  SetUpGrids();
  SetUpPictures();

  connect(ui->btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  // Cancel only asks to close; closeEvent and FormCloseQuery decide whether the window really
  // goes.
  connect(ui->btnCancel, &QPushButton::clicked, this, [this] { close(); });
  connect(ui->btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  connect(ui->btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  connect(ui->btnOptions, &QPushButton::clicked, this, [this] { btnOptionsClick(); });
  connect(ui->btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
  connect(ui->btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
  // Programmatic changes run these too, as the settings' load relies on.
  connect(ui->chkWholeCell, &QCheckBox::toggled, this, [this] { chkWholeCellClick(); });
  // Every edit of the table path re-decides whether Start and Edit are enabled.
  connect(ui->edTranslationTable, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

  // The native message window receives the host's replies and system commands, and its handle is
  // the reply address the host is given.
  FMessages = std::make_unique<win::MessageWindow>(
      [this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        return WindowProcedure(message, wParam, lParam);
      });
  // Key preview: the window sees each key before the focused control.
  qApp->installEventFilter(this);
  ui->btnLoad->setFocus();
  // The baseline changeEvent compares against, so it reacts only when the minimised bit really
  // flips.
  FLastWindowState = windowState();
}

TViewReplacer::~TViewReplacer() {
  qApp->removeEventFilter(this);
  // The worker's handlers point at this window: it must be gone first.
  StopWorker();
}

// Sent to the host with every next-file request, so its replies arrive in WindowProcedure.
win::HWND TViewReplacer::Handle() const { return FMessages->Handle(); }

void TViewReplacer::SetWindowFont() { setFont(WindowFont()); }

void TViewReplacer::SetUpGrids() {
  ui->sgInfo->SetDefaultColWidth(kFileColumnWidth);
  ui->sgInfo->SetColCount(kFileColumns);
  // One empty data row to start with; AddFileRow fills it before it adds any row.
  ui->sgInfo->SetRowCount(2);
  ui->sgInfo->SetFixedRows(1);
  ui->sgInfo->SetFixedCols(0);
  ui->sgInfo->SetDefaultRowHeight(kRowHeight);
  // Both grids draw through DrawStatusGridCell and differ only in their alignment tables.
  ui->sgInfo->OnDrawCell = [](vcl::TStringGrid& grid, int col, int row, const QRect& rect,
                          vcl::TGridDrawState state) {
    DrawStatusGridCell(grid, col, row, rect, state, kFileGridAlignment);
  };

  ui->sgStatus->SetColCount(kSummaryColumns);
  ui->sgStatus->SetRowCount(kSummaryRows);
  ui->sgStatus->SetFixedRows(1);
  ui->sgStatus->SetFixedCols(1);
  ui->sgStatus->SetDefaultRowHeight(kRowHeight);
  for (int c = 0; c < kSummaryColumns; ++c) ui->sgStatus->SetColWidth(c, kSummaryWidths[static_cast<std::size_t>(c)]);
  // Not a tab stop, but a click gives it the focus, and its header shows it.
  ui->sgStatus->setFocusPolicy(Qt::ClickFocus);
  ui->sgStatus->OnDrawCell = [](vcl::TStringGrid& grid, int col, int row, const QRect& rect,
                            vcl::TGridDrawState state) {
    DrawStatusGridCell(grid, col, row, rect, state, kStatusGridAlignment);
  };
  // Repaints on entering and leaving, so the header is redrawn with or without its focus colour.
  ui->sgStatus->OnEnter = [](vcl::TStringGrid& grid) { grid.viewport()->update(); };
  ui->sgStatus->OnExit = [](vcl::TStringGrid& grid) { grid.viewport()->update(); };
}

void TViewReplacer::SetUpPictures() {
  ui->btnLoad->setIcon(ButtonIcon(biBrowse));
  ui->btnOptions->setIcon(ButtonIcon(biOptions));
  ui->btnStart->setIcon(ButtonIcon(biStart));
  ui->btnCancel->setIcon(ButtonIcon(biCancel));
  ui->btnHelp->setIcon(ButtonIcon(biHelp));
  // Start shows a picture of its own while it is held down.
  connect(ui->btnStart, &QPushButton::pressed, this, [this] { ui->btnStart->setIcon(ButtonIcon(biStartPressed)); });
  connect(ui->btnStart, &QPushButton::released, this, [this] { ui->btnStart->setIcon(ButtonIcon(biStart)); });
}

// ---- texts ----------------------------------------------------------------

void TViewReplacer::SetDefaultTexts(std::int32_t Base) {
  RegisterDefaultTexts(kWindowTexts);
  std::int32_t id = Base + kFirstCaptionOffset;
  // English defaults: the window's texts by id, then the captions under consecutive ids. With base
  // 300 that is "&Start Replace" at 302 through "Hyperlinks" at 320, below the options dialog's
  // 340.
  for (const char* caption : kCaptionTexts) Translator().SetText(id++, caption);
}

void TViewReplacer::TranslateCaptions(std::int32_t Base) {
  const std::pair<TSummaryRow, TTextId> rowLabels[] = {
      {srAllFiles, txtAllFiles}, {srAllUnchanged, txtAllUnchanged},
      {srAllSuccessful, txtAllSuccessful}, {srAllFailed, txtAllFailed}};
  for (const auto& [row, id] : rowLabels) ui->sgStatus->SetCell(scLabel, row, ToBytes(Text(id)));
  const std::pair<TSummaryColumn, TTextId> summaryHeaders[] = {
      {scNumberOfFiles, txtNumberOfFiles}, {scSizeBefore, txtSizeBefore},
      {scSizeAfter, txtSizeAfter}, {scChangedSize, txtChangedSize}};
  for (const auto& [col, id] : summaryHeaders) ui->sgStatus->SetCell(col, srHeader, ToBytes(Text(id)));
  const std::pair<TFileColumn, TTextId> fileHeaders[] = {
      {fcName, txtNameHeader},       {fcSizeBefore, txtSizeBefore}, {fcSizeAfter, txtSizeAfter},
      {fcChangedSize, txtChangedSize}, {fcAmount, txtAmount},       {fcStatus, txtStatus}};
  // srHeader is 0, which is also sgInfo's single fixed header row.
  for (const auto& [col, id] : fileHeaders) ui->sgInfo->SetCell(col, srHeader, ToBytes(Text(id)));
  for (int col = scSizeBefore; col <= scChangedSize; ++col) ui->sgStatus->SetCell(col, srAllFailed, kNoSizes);

  // The same order as kCaptionTexts: moving a line here without moving its text there gives a
  // control the wrong caption.
  std::int32_t id = Base + kFirstCaptionOffset;
  ui->btnStart->setText(Text(id++));
  ui->btnCancel->setText(Text(id++));
  ui->btnHelp->setText(Text(id++));
  ui->pnlFilesComment->setText(Text(id++));
  ui->gbParameters->setTitle(Text(id++));
  ui->Label1->setText(Text(id++));
  ui->chkCaseSensitive->setText(Text(id++));
  ui->chkWholeWord->setText(Text(id++));
  ui->chkWholeCell->setText(Text(id++));
  ui->btnOptions->setText(Text(id++));
  ui->chkJustFind->setText(Text(id++));
  ui->gbStatistics->setTitle(Text(id++));
  ui->gbTranslationTable->setTitle(Text(id++));
  ui->btnLoad->setText(Text(id++));
  ui->btnNew->setText(Text(id++));
  ui->btnEdit->setText(Text(id++));
  // The three search-in items take the last three ids.
  for (int item = 0; item < 3; ++item) ui->cmbSearchIn->setItemText(item, Text(id++));
}

// ---- set-up and settings --------------------------------------------------

void TViewReplacer::InitView() {
  TranslateCaptions(kMainWindowTextBase);
  ui->sgStatus->SetColWidth(scLabel, kSummaryWidths[scLabel]);
  ui->sgStatus->SetColWidth(scNumberOfFiles, kSummaryWidths[scNumberOfFiles]);
  // The counters start again from zero, while cells already written stay until the next file's
  // result rewrites the summary.
  FFilesTotal = FFilesUnchanged = FFilesSuccessful = FFilesFailed = 0;
  FTotalSizeBefore = FTotalSizeAfter = FSuccessSizeBefore = FSuccessSizeAfter = 0;
  ui->sgStatus->SetColCount(kSummaryColumns);
  ui->sgInfo->SetColCount(kFileColumns);
  UpdateButtons();
}

void TViewReplacer::LoadSettings() {
  const vcl::TIniFile ini(LocateSettingsFile());
  // A missing key gives the default mask.
  SetNameMask(ini.ReadString(kSection, "MaskForName", kDefaultNameMask));
  const std::string table = ini.ReadString(kSection, "TableFile", "");
  ui->edTranslationTable->setText(FromBytes(table));
  // The browse dialog opens in the remembered table's folder; an empty path gives an empty folder
  // and so the current one.
  dlgOpen.InitialDir = FromBytes(FolderOf(table));
  // Read before the search controls are set. Unchecking Whole cell below clears ffHighlight, and
  // reading the flags afterwards would bring the bit back with Whole cell off.
  SetFormatFlags(ReadIniInt(ini, "ADVANCED_OPTIONS"));
  SoundFile = ini.ReadString(kSection, "SoundFile", "");
  NeedToPlaySound = ini.ReadBool(kSection, "NeedToPlaySound", false);
  // The whole word is kept as well as spread over the controls, because CollectSearchWord merges
  // the controls back into the old word and so keeps its other bits.
  SearchControlWord = ReadIniInt(ini, "SearchControlWord");
  SetSearchControls(SearchControlWord);
}

void TViewReplacer::SetSearchControls(std::int32_t Word) {
  const TSearchControls controls = SearchControlsFromWord(Word);
  ui->cmbSearchIn->setCurrentIndex(controls.SearchIn);
  ui->chkCaseSensitive->setChecked(controls.CaseSensitive);
  ui->chkWholeWord->setChecked(controls.WholeWord);
  ui->chkJustFind->setChecked(controls.JustFind);
  ui->chkWholeCell->setChecked(controls.WholeCell);
}

void TViewReplacer::SaveSettings() {
  try {
    // Taken from the controls first, so the word written below matches what the window shows.
    CollectSearchFlags();
    vcl::TIniFile ini(LocateSettingsFile());
    ini.WriteInteger(kSection, "ADVANCED_OPTIONS", FormatFlags());
    ini.WriteString(kSection, "MaskForName", NameMask());
    ini.WriteString(kSection, "TableFile", ToBytes(ui->edTranslationTable->text()));
    ini.WriteInteger(kSection, "SearchControlWord", SearchControlWord);
    ini.WriteString(kSection, "SoundFile", SoundFile);
    ini.WriteBool(kSection, "NeedToPlaySound", NeedToPlaySound);
  } catch (...) {
    // A refused write ends the save there; the user is not told.
    win::TraceDroppedError("TViewReplacer::SaveSettings");
  }
}

// ---- run control ----------------------------------------------------------

QString TViewReplacer::TableFileName() const { return ui->edTranslationTable->text(); }

void TViewReplacer::SetTableFileName(const QString& Path) { ui->edTranslationTable->setText(Path); }

void TViewReplacer::FocusTableBrowse() { ui->btnLoad->setFocus(); }

void TViewReplacer::CollectSearchFlags() {
  TSearchControls controls;
  controls.SearchIn = ui->cmbSearchIn->currentIndex();
  controls.CaseSensitive = ui->chkCaseSensitive->isChecked();
  controls.WholeWord = ui->chkWholeWord->isChecked();
  controls.WholeCell = ui->chkWholeCell->isChecked();
  controls.JustFind = ui->chkJustFind->isChecked();
  SearchControlWord = CollectSearchWord(SearchControlWord, controls);
}

// A worker held after its run has ended is no run: the user may start
// again with a mended table.
bool TViewReplacer::RunGoesOn() const {
  return FReplacer && FReplacer->FState == rsRunning && !FReplacer->Finished();
}

void TViewReplacer::UpdateButtons() {
  const bool enabled = StartAndEditEnabled(ToBytes(ui->edTranslationTable->text()), RunGoesOn());
  ui->btnStart->setEnabled(enabled);
  ui->btnEdit->setEnabled(enabled);
}

void TViewReplacer::StopWorker() {
  if (!FReplacer) return;
  // Terminate only asks the thread to stop. WaitFor blocks until Execute has returned, so no
  // callback into this window runs after the worker is freed.
  FReplacer->Terminate();
  FReplacer->WaitFor();
  FReplacer.reset();
}

void TViewReplacer::btnStartClick() {
  // A missing table is refused before any worker is touched, so the last run's results stay on
  // screen.
  if (!PathExists(ToBytes(ui->edTranslationTable->text()))) {
    QMessageBox::critical(this, kViewReplacerTitle, Text(txtTableMissing));
    ui->btnLoad->setFocus();
    return;
  }
  // An earlier worker, kept after its run for its end state, is released before the new one is
  // made.
  StopWorker();
  ui->sgInfo->setFocus();
  // ReplacerTerminate turns these back on after a failed table check; otherwise UpdateButtons
  // re-enables Start and Edit once the run is over.
  ui->btnNew->setEnabled(false);
  ui->btnEdit->setEnabled(false);
  ui->btnStart->setEnabled(false);
  CollectSearchFlags();

  // Created suspended, so that every field and handler below is set before Execute reads them.
  FReplacer = std::make_unique<TReplacer>(true);
  TReplacer& worker = *FReplacer;
  worker.FState = rsRunning;
  worker.SetPriority(vcl::TThreadPriority::tpNormal);
  worker.FFileReady = false;
  worker.FPaused = false;
  worker.OnFileResult = [this](TReplacer& sender, std::int32_t result, std::int32_t error,
                               std::int32_t amount, std::int64_t before, std::int64_t after) {
    ReplacerFileResult(sender, result, error, amount, before, after);
  };
  worker.OnTerminate = [this](vcl::TThread&) { ReplacerTerminate(); };
  worker.OnNeedNextFile = [this](TReplacer& sender) { ReplacerNeedNextFile(sender); };
  worker.OnFileDone = [this](TReplacer& sender, THostFileResult* rec) { ReplacerFileDone(sender, rec); };
  worker.OnProgress = [this](TReplacer& sender, std::int32_t percent) { ReplacerProgress(sender, percent); };
  const auto word = static_cast<std::uint32_t>(SearchControlWord);
  // A backup is made only when neither sfSaveByMask nor sfNoBackup is set: word 0 gives a backup,
  // and either bit gives none.
  worker.FBackup = (word & (sfSaveByMask | sfNoBackup)) == 0;
  worker.FTableFile = ToBytes(ui->edTranslationTable->text());
  worker.FSearchFlags = word;
  SetStatusLine(Translator().GetText(txtCheckingTable));
  // Numbers in cells become text with these settings on the worker's
  // thread: they are the run's from its first file on, not only after the
  // first size was written.
  UsePluginNumberFormat();
  worker.Resume();
}

void TViewReplacer::SetStatusLine(const std::string& Text) { ui->pnlFilesComment->setText(FromBytes(Text)); }

void TViewReplacer::ReplacerTerminate() {
  TReplacer& worker = *FReplacer;
  // Read once, so both branches and EndOfRunTextId judge the same value.
  const TReplacerState state = worker.FState;
  if (state == rsTableCheckError) {
    // A failed check is turned into rsCompleted, so the status line is not painted red below. The
    // text still comes from the original state held in the local.
    worker.FState = rsCompleted;
    SetStatusLine(Translator().GetText(EndOfRunTextId(state)));
    ui->btnNew->setEnabled(true);
    ui->btnEdit->setEnabled(true);
    ui->btnStart->setEnabled(true);
    // SendMessage waits for the host to handle the notice before the editor opens at the faulty
    // cell.
    win::SendMessage(FHostNotifyWnd, WM_PLUGIN_NOTIFY, pnTableCheckFailed, 0);
    const TTableCell cell{worker.FErrorRow, worker.FErrorCol};
    // Opens the editor at the checked cell's row and column, with the engine's step as the error
    // kind.
    EditorOpener()(emShowError, &cell, worker.FErrorCode);
  } else {
    SetStatusLine(Translator().GetText(EndOfRunTextId(state)));
  }
  // Aborts and start errors show their status line in red.
  if (worker.FState != rsCompleted) {
    QPalette palette = ui->pnlFilesComment->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    ui->pnlFilesComment->setPalette(palette);
  }
  PlayEndSound();
}

void TViewReplacer::PlayEndSound() {
  if (!NeedToPlaySound) return;
  // A configured file that has gone missing falls back to the beep.
  SoundPlayer()(PathExists(SoundFile) ? SoundFile : std::string());
}

void TViewReplacer::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (!RunGoesOn()) return;
  CanClose = false;
  TReplacer& worker = *FReplacer;
  // While paused, the worker drops to the lowest priority and holds between files until the
  // question is answered.
  worker.FPaused = true;
  QMessageBox::StandardButton answer = QMessageBox::No;
  {
    // The worker's reports wait while the user is asked, as the worker does
    // between files.
    vcl::TSynchronizeHold hold;
    answer = QMessageBox::question(this, kViewReplacerTitle, Text(txtAbortQuestion),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  }
  if (answer == QMessageBox::Yes) {
    // On Yes, normal priority comes back so the worker reaches its terminate check quickly, and
    // the window waits for it. CanClose stays false even then: this close is refused, and a later
    // one goes through once the run is over.
    worker.SetPriority(vcl::TThreadPriority::tpNormal);
    worker.Terminate();
    worker.WaitFor();
  }
  // Cleared on every answer; after Terminate the worker has stopped reading it.
  worker.FPaused = false;
}

// Escape and the dialog's own reject both go through close(), so every way out asks
// FormCloseQuery.
void TViewReplacer::reject() { close(); }

void TViewReplacer::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  // Calls QDialog::reject rather than this->reject, which would loop back into close(). It hides
  // the window and ends exec with Rejected.
  QDialog::reject();
}

void TViewReplacer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the desktop, such as a restore, so FormShow runs only when the
  // program calls show().
  if (!event->spontaneous()) FormShow();
}

void TViewReplacer::FormShow() {
  ui->sgInfo->Tag = gtHighlightCurrentRow;
  ui->sgStatus->Tag = gtFocusedHeaderColour;
  ui->lblWordInfo->setText(FromBytes(ExcelVersionLabel(GetExcelVersion())));
  // Lets the label grow to fit the detected version text.
  ui->lblWordInfo->adjustSize();
}

win::LRESULT TViewReplacer::WindowProcedure(win::UINT Message, win::WPARAM wParam, win::LPARAM lParam) {
  if (Message == WM_HOST_REPLY) return WMHostReply(wParam, lParam);
  // A system command is handled and, like any other message apart from host replies, answers 0.
  if (Message == win::WM_SYSCOMMAND) WMSysCommand(wParam);
  return 0;
}

void TViewReplacer::WMSysCommand(win::WPARAM Command) {
  {
    // Tells changeEvent that this state change belongs to a command forwarded below, so it is not
    // forwarded twice.
    FApplyingSysCommand = true;
    // Windows keeps the four low bits of a system command for itself, so they are masked off
    // before comparing.
    switch (Command & 0xFFF0u) {
      case win::SC_MINIMIZE: showMinimized(); break;
      case win::SC_RESTORE: showNormal(); break;
      case win::SC_CLOSE: close(); break;
      default: break;
    }
    FApplyingSysCommand = false;
    // Taken after the change, so the next change made by the desktop compares against the new
    // state.
    FLastWindowState = windowState();
  }
  // Only commands ForwardsToHost accepts reach the host's main window; after a restore the table
  // editor is shown again too.
  if (!ForwardsToHost(Command)) return;
  win::SendMessage(FHostMainWnd, win::WM_SYSCOMMAND, Command, 0);
  if (Command == win::SC_RESTORE) ShowTableEditorAgain();
}

// A minimise or restore that the desktop made goes the way of the same
// system command, the window's own part of it being done already.
void TViewReplacer::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || FApplyingSysCommand) return;
  const bool wasMinimized = (FLastWindowState & Qt::WindowMinimized) != 0;
  const bool isMinimized = (windowState() & Qt::WindowMinimized) != 0;
  FLastWindowState = windowState();
  // Only the minimised bit counts, so maximising or leaving maximised forwards nothing. For
  // example, Minimized before and NoState now gives SC_RESTORE.
  if (wasMinimized == isMinimized) return;
  const win::WPARAM command = isMinimized ? win::SC_MINIMIZE : win::SC_RESTORE;
  win::SendMessage(FHostMainWnd, win::WM_SYSCOMMAND, command, 0);
  if (command == win::SC_RESTORE) ShowTableEditorAgain();
}

bool TViewReplacer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sits on the whole application. isAncestorOf is false across windows, so keys meant
  // for the options dialog or message boxes pass through untouched.
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  // Returning true swallows the key, so the focused control never sees it.
  return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
}

bool TViewReplacer::FormKeyDown(int Key) {
  if (Key == Qt::Key_Escape) {
    // Goes through close(), so Escape during a run asks before aborting.
    close();
    return true;
  }
  if (Key == Qt::Key_F1) {
    // click() emits the button's clicked signal, so F1 does exactly what the Help button does.
    ui->btnHelp->click();
    return true;
  }
  // As on the desktop, Enter presses the button that has the focus; the
  // window has no default button, so Enter elsewhere does nothing.
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    // False lets Enter through to the focused control.
    if (button == nullptr || !button->isEnabled()) return false;
    button->click();
    return true;
  }
  return false;
}

void TViewReplacer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The form's layout places the controls; the path column takes the room
  // they leave, so they must be in place first.
  layout()->activate();
  FormResize();
}

// The path column takes the width the other columns leave: a matter of
// the grid's contents, not of the controls' anchors.
void TViewReplacer::FormResize() {
  int others = 0;
  // Sums every column right of the name column, so a column added to the grid narrows the name
  // column.
  for (int c = fcSizeBefore; c < ui->sgInfo->ColCount(); ++c) others += ui->sgInfo->ColWidth(c);
  const TPathColumnRoom room{ui->gbStatistics->width(),
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                             kEdgeWidth,
                             others,
                             ui->sgInfo->GridLineWidth(),
                             ui->sgInfo->ColCount(),
                             ui->sgInfo->ColWidth(fcName)};
  ui->sgInfo->SetColWidth(fcName, PathColumnWidth(room));
}

// ---- other controls -------------------------------------------------------

void TViewReplacer::btnHelpClick() { win::ShellExecute("open", ProgramFolder() + "/" + kHelpFile); }

void TViewReplacer::btnLoadClick() {
  // A cancelled dialog leaves the path untouched.
  if (!dlgOpen.Execute()) return;
  ui->edTranslationTable->setText(dlgOpen.FileName);
  UpdateButtons();
}

void TViewReplacer::btnOptionsClick() {
  // The dialog lives while it is shown, and goes on every way out.
  const auto dialog = std::make_unique<TfrmOptions>(this, ui->chkWholeCell->isChecked());
  frmOptions = dialog.get();
  // Declared after the dialog, so it is destroyed first and clears frmOptions before the dialog is
  // freed, however exec ends.
  const struct TForget {
    ~TForget() { frmOptions = nullptr; }
  } forget;
  dialog->exec();
}

void TViewReplacer::chkWholeCellClick() {
  // Unchecking Whole cell clears ffHighlight; checking it again does not bring the bit back.
  if (!ui->chkWholeCell->isChecked() && (FormatFlags() & static_cast<std::int32_t>(ffHighlight)) != 0) {
    SetFormatFlags(FormatFlags() & ~static_cast<std::int32_t>(ffHighlight));
  }
}

// No cell and error kind 0: the editor opens with no error to show.
void TViewReplacer::btnNewClick() { EditorOpener()(emNew, nullptr, 0); }

void TViewReplacer::btnEditClick() { EditorOpener()(emEdit, nullptr, 0); }

// ---- files, results and statistics ----------------------------------------

int TViewReplacer::LastRow() const { return ui->sgInfo->RowCount() - 1; }

void TViewReplacer::ReplacerNeedNextFile(TReplacer& /*Sender*/) {
  // Posted, not sent, so the worker's Synchronize returns without waiting for the host, which
  // answers later with hrNextFile.
  win::PostMessage(FHostNotifyWnd, WM_PLUGIN_NOTIFY, pnNextFile, static_cast<win::LPARAM>(Handle()));
}

void TViewReplacer::ReplacerFileDone(TReplacer& /*Sender*/, THostFileResult* Rec) {
  // Rec is the address of the worker's FHostResult, so the host reads the record in place.
  win::PostMessage(FHostNotifyWnd, WM_PLUGIN_NOTIFY, pnFileResult, reinterpret_cast<win::LPARAM>(Rec));
}

win::LRESULT TViewReplacer::WMHostReply(win::WPARAM wParam, win::LPARAM lParam) {
  switch (HostMessageCode(wParam)) {
    case hrNextFile: {
      // A reply that arrives after the worker is gone is dropped.
      if (!FReplacer) return 0;
      TReplacer& worker = *FReplacer;
      if (lParam == 0) {
        // Only a run still going on completes: an aborted or failed run
        // keeps the end it has.
        TReplacerState running = rsRunning;
        // Moves only rsRunning to rsCompleted, so an rsAborted written by the worker in the
        // meantime survives. RunFiles' loop then sees the new state and ends.
        worker.FState.compare_exchange_strong(running, rsCompleted);
        return 0;
      }
      worker.FFileName = HostFilePath(*reinterpret_cast<const THostFileItem*>(lParam));
      worker.FFileAttr = static_cast<std::int32_t>(win::GetFileAttributes(worker.FFileName));
      // Files and unreadable paths get a row, but folders do not. The worker skips folders too, so
      // no row waits for a result that will never come.
      if (worker.FFileAttr == -1 ||
          (static_cast<win::DWORD>(worker.FFileAttr) & win::FILE_ATTRIBUTE_DIRECTORY) == 0) {
        AddFileRow();
      }
      worker.FFileReady = true;  // last: it hands the two fields above over
      return 0;
    }
    case hrSettingsFile:
      // The host's text is copied at once. A null lParam empties the name, so LocateSettingsFile
      // searches again.
      SettingsFileName = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      return 0;
    default:
      return 0;
  }
}

void TViewReplacer::AddFileRow() {
  const std::string& path = FReplacer->FFileName;
  SetStatusLine(path);
  // The first file takes the grid's single empty data row and later ones add a row. For example,
  // RowCount 2 with row 1 empty stays 2, then 2 becomes 3.
  if (!(ui->sgInfo->RowCount() == 2 && ui->sgInfo->Cell(fcName, 1).empty())) ui->sgInfo->SetRowCount(ui->sgInfo->RowCount() + 1);
  ui->sgInfo->SetCell(fcName, LastRow(), path);
  ui->sgInfo->SetRow(LastRow());
}

void TViewReplacer::ReplacerProgress(TReplacer& /*Sender*/, std::int32_t Percent) {
  // Written into the newest row, which AddFileRow made for the file in progress.
  ui->sgInfo->SetCell(fcStatus, LastRow(), std::to_string(Percent) + "%" + kGreenMarker);
}

void TViewReplacer::ReplacerFileResult(TReplacer& /*Sender*/, std::int32_t ResultCode,
                                       std::int32_t ErrorCode, std::int32_t Amount,
                                       std::int64_t SizeBefore, std::int64_t SizeAfter) {
  const int row = LastRow();
  ++FFilesTotal;
  // Any other code, rcFailed included, gets "?" in every size and amount column instead.
  const bool sized = ResultCode == rcSuccess || ResultCode == rcUnchanged ||
                     ResultCode == rcNotSupported || ResultCode == rcProtected;
  if (sized) {
    FTotalSizeBefore += CountedSize(SizeBefore);
    FTotalSizeAfter += CountedSize(SizeAfter);
    ui->sgInfo->SetCell(fcSizeBefore, row, FormatSizeDigits(SizeBefore));
    ui->sgInfo->SetCell(fcSizeAfter, row, FormatSizeDigits(SizeAfter));
    // After minus before: 1000 bytes that become 1200 show 200.
    ui->sgInfo->SetCell(fcChangedSize, row, FormatSizeDigits(SizeAfter - SizeBefore));
    ui->sgInfo->SetCell(fcAmount, row, FormatSizeDigits(Amount));
  } else {
    for (int col = fcSizeBefore; col <= fcAmount; ++col) ui->sgInfo->SetCell(col, row, "?");
  }
  UpdateStatistics(ResultCode, SizeBefore, SizeAfter);
  ui->sgInfo->SetCell(fcStatus, row, FileStatusText(ResultCode, ErrorCode));
}

void TViewReplacer::UpdateStatistics(std::int32_t ResultCode, std::int64_t SizeBefore,
                                     std::int64_t SizeAfter) {
  // Every result other than rcFailed and rcSuccess counts as unchanged, not supported and
  // protected included.
  if (ResultCode == rcFailed) {
    ++FFilesFailed;
  } else if (ResultCode == rcSuccess) {
    ++FFilesSuccessful;
    FSuccessSizeBefore += CountedSize(SizeBefore);
    FSuccessSizeAfter += CountedSize(SizeAfter);
  } else {
    ++FFilesUnchanged;
  }
  // Derived rather than summed: all sized files minus the successful ones. Totals of 5000 and 5300
  // with successful 2000 and 2300 give 3000 and 3000.
  const std::int64_t unchangedBefore = FTotalSizeBefore - FSuccessSizeBefore;
  const std::int64_t unchangedAfter = FTotalSizeAfter - FSuccessSizeAfter;
  ui->sgStatus->SetCell(scSizeBefore, srAllFiles, FormatSizeDigits(FTotalSizeBefore));
  ui->sgStatus->SetCell(scSizeAfter, srAllFiles, FormatSizeDigits(FTotalSizeAfter));
  ui->sgStatus->SetCell(scChangedSize, srAllFiles, FormatSizeDigits(FTotalSizeAfter - FTotalSizeBefore));
  ui->sgStatus->SetCell(scSizeBefore, srAllUnchanged, FormatSizeDigits(unchangedBefore));
  ui->sgStatus->SetCell(scSizeAfter, srAllUnchanged, FormatSizeDigits(unchangedAfter));
  ui->sgStatus->SetCell(scChangedSize, srAllUnchanged, "0");
  ui->sgStatus->SetCell(scSizeBefore, srAllSuccessful, FormatSizeDigits(FSuccessSizeBefore));
  ui->sgStatus->SetCell(scSizeAfter, srAllSuccessful, FormatSizeDigits(FSuccessSizeAfter));
  ui->sgStatus->SetCell(scChangedSize, srAllSuccessful, FormatSizeDigits(FSuccessSizeAfter - FSuccessSizeBefore));
  // The file counts are written last, after every size cell of this result.
  ui->sgStatus->SetCell(scNumberOfFiles, srAllFiles, std::to_string(FFilesTotal));
  ui->sgStatus->SetCell(scNumberOfFiles, srAllUnchanged, std::to_string(FFilesUnchanged));
  ui->sgStatus->SetCell(scNumberOfFiles, srAllSuccessful, std::to_string(FFilesSuccessful));
  ui->sgStatus->SetCell(scNumberOfFiles, srAllFailed, std::to_string(FFilesFailed));
}
