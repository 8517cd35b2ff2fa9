/*
 * A widget that shows a workbook in place: a formatting bar above a SheetGrid, with a tab bar of
 * the visible worksheets below. Its Edit and Format menus can join a host's menu bar. Every edit
 * builds Cell objects over the model's workbook for the selected positions, and an AutomationError
 * from them appears in a warning box. The model's callbacks keep the grid, the tabs and the bar in
 * step after changes and sheet switches. showingFormat_ marks the span in which the bar is filled
 * from the active cell, so the bar's own signals change nothing then.
 */
#include "InPlaceView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "SheetGrid.h"
#include "SheetModel.h"
#include "automation/AutomationError.h"
#include "model/Cell.h"
#include "model/CellFont.h"
#include "model/Styles.h"
#include "model/Workbook.h"
#include "model/Worksheet.h"
#include "package/PackageLimits.h"
#include "system/Trace.h"
#include "text/TabDelimited.h"
#include "QtText.h"

namespace sheet {

namespace {

constexpr const char* kApplicationTitle = "Spreadsheet";
// The sizes offered in the list; any other size from 1 to 409 can be typed.
constexpr double kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Packs the colour as red, green and blue bytes from high to low, the layout QtColor unpacks;
// alpha is dropped.
Rgb RgbOf(const QColor& color) {
  return (static_cast<Rgb>(color.red()) << 16) | (static_cast<Rgb>(color.green()) << 8) |
         static_cast<Rgb>(color.blue());
}

// Whether every character of the cell has the property.
template <typename Test>
bool WholeCell(const Cell& cell, Test test) {
  const CellFonts fonts = FontsOf(cell, std::nullopt);
  // With no fonts at all the answer is true, as all_of gives for an empty range.
  return std::all_of(fonts.begin(), fonts.end(), test);
}

}  // namespace

// Every child is parented to the view, so Qt deletes them with it; the default destructor has
// nothing else to free.
InPlaceView::InPlaceView(WorkbookTarget workbook, QWidget* parent)
    : QWidget(parent),
      model_(new SheetModel(std::move(workbook), this)),
      grid_(new SheetGrid(*model_, this)),
      tabs_(new QTabBar(this)),
      formattingBar_(new QToolBar(this)),
      fontName_(new QComboBox(this)),
      fontSize_(new QComboBox(this)),
      editMenu_(new QMenu(QStringLiteral("&Edit"), this)),
      formatMenu_(new QMenu(QStringLiteral("F&ormat"), this)) {
  setObjectName(QStringLiteral("InPlaceView"));
  grid_->setObjectName(QStringLiteral("Grid"));
  tabs_->setObjectName(QStringLiteral("SheetTabs"));
  formattingBar_->setObjectName(QStringLiteral("FormattingBar"));
  fontName_->setObjectName(QStringLiteral("FontName"));
  fontSize_->setObjectName(QStringLiteral("FontSize"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(formattingBar_);
  layout->addWidget(grid_, 1);
  layout->addWidget(tabs_);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  // Menus come first, because the formatting bar reuses the bold, italic and underline actions and
  // the Format menu's colour actions that BuildMenus creates.
  BuildMenus();
  BuildFormattingBar();
  ConnectSheet();
  RebuildTabs();
  ShowActiveCellFormat();
  // Focus given to the view passes to the grid, so DoVerb's setFocus lands in the sheet.
  setFocusProxy(grid_);
}

InPlaceView::~InPlaceView() = default;

void InPlaceView::BuildMenus() {
  // Each handler is connected with the view as context, so Qt breaks the connection when the view
  // is deleted.
  auto add = [](QMenu* menu, const QString& text, QKeySequence keys, auto handler, QObject* receiver) {
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty()) action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, receiver, handler);
    return action;
  };
  add(editMenu_, QStringLiteral("Cu&t"), QKeySequence::Cut, [this] { Cut(); }, this);
  add(editMenu_, QStringLiteral("&Copy"), QKeySequence::Copy, [this] { Copy(); }, this);
  add(editMenu_, QStringLiteral("&Paste"), QKeySequence::Paste, [this] { Paste(); }, this);
  editMenu_->addSeparator();
  add(editMenu_, QStringLiteral("Clear Co&ntents"), QKeySequence(), [this] { ClearContents(); }, this);
  add(editMenu_, QStringLiteral("Select &All"), QKeySequence::SelectAll, [this] { grid_->selectAll(); }, this);

  add(formatMenu_, QStringLiteral("&Font..."), QKeySequence(), [this] { ChooseFont(); }, this);
  add(formatMenu_, QStringLiteral("Font &Color..."), QKeySequence(), [this] { ChooseFontColor(); }, this);
  add(formatMenu_, QStringLiteral("F&ill Color..."), QKeySequence(), [this] { ChooseFill(); }, this);
  formatMenu_->addSeparator();
  bold_ = add(formatMenu_, QStringLiteral("&Bold"), QKeySequence::Bold, [this] { ToggleBold(); }, this);
  italic_ = add(formatMenu_, QStringLiteral("&Italic"), QKeySequence::Italic, [this] { ToggleItalic(); }, this);
  underline_ = add(formatMenu_, QStringLiteral("&Underline"), QKeySequence::Underline, [this] { ToggleUnderline(); }, this);
  // Checkable, so a click flips the checked state before triggered fires, and the Toggle methods
  // read the new state.
  for (QAction* toggle : {bold_, italic_, underline_}) toggle->setCheckable(true);
  // The grid's own clear key takes the same path as the menu item.
  grid_->onClearContents = [this] { ClearContents(); };
}

void InPlaceView::BuildFormattingBar() {
  fontName_->setEditable(true);
  fontName_->setInsertPolicy(QComboBox::NoInsert);
  fontName_->addItems(QFontDatabase::families());
  fontName_->setMinimumContentsLength(16);
  fontSize_->setEditable(true);
  fontSize_->setInsertPolicy(QComboBox::NoInsert);
  for (const double size : kSizes) fontSize_->addItem(QString::number(size));
  fontSize_->setMinimumContentsLength(3);
  formattingBar_->addWidget(fontName_);
  formattingBar_->addWidget(fontSize_);
  formattingBar_->addAction(bold_);
  formattingBar_->addAction(italic_);
  formattingBar_->addAction(underline_);
  formattingBar_->addSeparator();
  // Indices 1 and 2 are Font Color and Fill Color, by the order BuildMenus adds them. An action
  // added to the Format menu before them shifts which actions the bar gets.
  formattingBar_->addAction(formatMenu_->actions().at(1));
  formattingBar_->addAction(formatMenu_->actions().at(2));
  // A name or size is given by choosing it from the list or typing it and
  // pressing Enter.
  connect(fontName_, &QComboBox::textActivated, this, [this] { NameTyped(); });
  connect(fontSize_, &QComboBox::textActivated, this, [this] { SizeTyped(); });
  connect(fontName_->lineEdit(), &QLineEdit::returnPressed, this, [this] { NameTyped(); });
  connect(fontSize_->lineEdit(), &QLineEdit::returnPressed, this, [this] { SizeTyped(); });
}

void InPlaceView::ConnectSheet() {
  // After any shown change the grid follows the sheet and refits its rows, and the bar shows the
  // active cell's font again.
  model_->onShownChange = [this] {
    grid_->FollowSheet();
    grid_->FitRowHeights();
    ShowActiveCellFormat();
  };
  // The tabs are rebuilt before the grid follows, so the new active sheet's tab is current.
  model_->onSheetSwitched = [this] {
    RebuildTabs();
    grid_->FollowSheet();
    grid_->FitRowHeights();
  };
  model_->onRefusal = [this](const QString& message) { Refuse(message); };
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowActiveCellFormat(); });
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
    Workbook* book = model_->Book();
    // Tabs cover only visible sheets, and tabSheets_ maps a tab to the sheet's index in the
    // workbook. For example, with sheet 1 hidden, tab 1 is sheet 2. A click outside every tab
    // gives -1.
    if (!book || tab < 0 || static_cast<std::size_t>(tab) >= tabSheets_.size()) return;
    book->Activate(book->WorksheetAt(tabSheets_[static_cast<std::size_t>(tab)]));
  });
}

void InPlaceView::RebuildTabs() {
  // Signals stay blocked while the tabs are removed and added again, so the rebuild emits none.
  const QSignalBlocker blocker(tabs_);
  while (tabs_->count() > 0) tabs_->removeTab(0);
  tabSheets_.clear();
  Workbook* book = model_->Book();
  // Without a workbook the tab bar stays empty.
  if (!book) return;
  const Worksheet* active = model_->ActiveSheet();
  for (std::size_t i = 0; i < book->WorksheetCount(); ++i) {
    const Worksheet& worksheet = book->WorksheetAt(i);
    // Hidden sheets get no tab and no entry in tabSheets_, so tab and sheet indices differ from
    // that point on.
    if (worksheet.Hidden()) continue;
    const int tab = tabs_->addTab(ToQString(worksheet.Name()));
    tabSheets_.push_back(i);
    if (&worksheet == active) tabs_->setCurrentIndex(tab);
  }
}

void InPlaceView::MergeMenus(QMenuBar* menuBar) {
  // DoVerb passes null for menu handle 0; the menus then join no bar.
  if (!menuBar) return;
  menuBar->addMenu(editMenu_);
  menuBar->addMenu(formatMenu_);
}

void InPlaceView::SetWorkbook(WorkbookTarget workbook) {
  model_->SetWorkbook(std::move(workbook));
  ShowActiveCellFormat();
}

void InPlaceView::Detach() {
  model_->Detach();
  RebuildTabs();
}

void InPlaceView::Refuse(const QString& message) {
  QMessageBox::warning(this, QString::fromLatin1(kApplicationTitle), message);
}

void InPlaceView::ForEachSelectedCell(const std::function<void(Cell&)>& change) {
  Workbook* book = model_->Book();
  Worksheet* worksheet = model_->ActiveSheet();
  if (!book || !worksheet) return;
  // One try encloses every area. The first failing cell stops the rest of the selection, cells
  // already changed stay changed, and the error is shown once.
  try {
    for (const CellArea& area : grid_->SelectedAreas()) {
      for (int row = area.first.row; row <= area.last.row; ++row) {
        for (int column = area.first.column; column <= area.last.column; ++column) {
          // Every position of every area is visited, whether or not its cell holds anything.
          Cell cell(*book, *worksheet, CellPos{row, column});
          change(cell);
        }
      }
    }
  } catch (const ole::AutomationError& error) {
    Refuse(QString::fromStdString(error.what()));
  }
}

void InPlaceView::ApplyFont(const FontProps& change) {
  ForEachSelectedCell([&](Cell& cell) { sheet::ApplyFont(cell, std::nullopt, change); });
}

void InPlaceView::ApplyFill(Rgb rgb) {
  ForEachSelectedCell([&](Cell& cell) { cell.SetInterior(rgb); });
}

// The formatting bar and the Format menu show the active cell's font.
void InPlaceView::ShowActiveCellFormat() {
  const Worksheet* worksheet = model_->ActiveSheet();
  if (!worksheet) return;
  const std::optional<Cell> cell = model_->CellAt(worksheet->View().ActiveCell());
  if (!cell) return;
  // showingFormat_ is set while the combo boxes are filled, so NameTyped and SizeTyped ignore any
  // signals this raises. It is cleared after the try, so a caught error does not leave it set.
  showingFormat_ = true;
  try {
    // The name and size come from the cell's style. Bold, italic and underline show checked only
    // when every font of the text has them.
    const FontProps font = cell->Book().StyleSheet().FontOf(cell->StyleIndex());
    fontName_->setEditText(ToQString(font.name.value_or(kDefaultFontName)));
    fontSize_->setEditText(QString::number(font.size.value_or(kDefaultFontSize)));
    // setChecked emits toggled, not triggered, so the Toggle methods do not run here.
    bold_->setChecked(WholeCell(*cell, [](const FontProps& f) { return f.bold.value_or(false); }));
    italic_->setChecked(WholeCell(*cell, [](const FontProps& f) { return f.italic.value_or(false); }));
    underline_->setChecked(WholeCell(*cell, [](const FontProps& f) {
      return f.underline.value_or(Underline::None) != Underline::None;
    }));
  } catch (const ole::AutomationError&) {
    // A damaged cell leaves the bar as it was.
    win::TraceDroppedError("InPlaceView::ShowActiveCellFormat");
  }
  showingFormat_ = false;
}

void InPlaceView::NameTyped() {
  if (showingFormat_) return;
  // Input that is blank or only spaces applies nothing.
  const QString name = fontName_->currentText().trimmed();
  if (name.isEmpty()) return;
  FontProps change;
  change.name = ToU16(name);
  ApplyFont(change);
  // Focus returns to the grid, so typing goes on in the sheet.
  grid_->setFocus();
}

void InPlaceView::SizeTyped() {
  if (showingFormat_) return;
  bool ok = false;
  const double size = fontSize_->currentText().trimmed().toDouble(&ok);
  // For example, "8.5" applies, while "0.5", "410" or "abc" is refused and the box is reset to the
  // active cell's size.
  if (!ok || size < 1 || size > 409) {
    Refuse(QStringLiteral("The size must be a number between 1 and 409."));
    ShowActiveCellFormat();
    return;
  }
  FontProps change;
  change.size = size;
  ApplyFont(change);
  grid_->setFocus();
}

// Bold, italic and underline follow the active cell: a cell that has one
// over all its text loses it, any other cell gains it, and the whole
// selection with it.
void InPlaceView::ToggleBold() {
  FontProps change;
  // Read after the click has flipped the action, so the checked state is the value to set.
  change.bold = bold_->isChecked();
  ApplyFont(change);
}

void InPlaceView::ToggleItalic() {
  FontProps change;
  change.italic = italic_->isChecked();
  ApplyFont(change);
}

void InPlaceView::ToggleUnderline() {
  FontProps change;
  // Only a single underline or none is set from here.
  change.underline = underline_->isChecked() ? Underline::Single : Underline::None;
  ApplyFont(change);
}

void InPlaceView::ChooseFont() {
  const Worksheet* worksheet = model_->ActiveSheet();
  const std::optional<Cell> cell = worksheet ? model_->CellAt(worksheet->View().ActiveCell()) : std::nullopt;
  if (!cell) return;
  // The dialog starts from the cell's style font, with unset properties filled in by QtFont's
  // defaults.
  QFontDialog dialog(QtFont(cell->Book().StyleSheet().FontOf(cell->StyleIndex())), this);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Font"));
  if (dialog.exec() != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  FontProps change;
  change.name = ToU16(chosen.family());
  // QFont reports -1 for a font sized in pixels, so the size is then left out of the change.
  if (chosen.pointSizeF() > 0) change.size = chosen.pointSizeF();
  // Unlike the toggles, the dialog's result sets name, bold, italic and underline on every
  // selected cell together.
  change.bold = chosen.bold();
  change.italic = chosen.italic();
  change.underline = chosen.underline() ? Underline::Single : Underline::None;
  ApplyFont(change);
}

void InPlaceView::ChooseFontColor() {
  const Worksheet* worksheet = model_->ActiveSheet();
  const std::optional<Cell> cell = worksheet ? model_->CellAt(worksheet->View().ActiveCell()) : std::nullopt;
  if (!cell) return;
  const Styles& styles = cell->Book().StyleSheet();
  QColorDialog dialog(FontColor(styles.FontOf(cell->StyleIndex()), styles.Colors()), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Font Color"));
  if (dialog.exec() != QDialog::Accepted) return;
  FontProps change;
  // Stored as plain RGB; the dialog's alpha is dropped.
  change.color = ColorSpec::FromRgb(RgbOf(dialog.selectedColor()));
  ApplyFont(change);
}

void InPlaceView::ChooseFill() {
  const Worksheet* worksheet = model_->ActiveSheet();
  const std::optional<Cell> cell = worksheet ? model_->CellAt(worksheet->View().ActiveCell()) : std::nullopt;
  if (!cell) return;
  QColorDialog dialog(QtColor(cell->Interior()), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QStringLiteral("Fill Color"));
  if (dialog.exec() != QDialog::Accepted) return;
  ApplyFill(RgbOf(dialog.selectedColor()));
}

// The first selected area as text: a line a row, cells split at tabs.
void InPlaceView::Copy() {
  // Only the first area is copied, and empty cells add nothing between their tabs.
  const std::vector<CellArea> areas = grid_->SelectedAreas();
  if (areas.empty()) return;
  QString text;
  for (int row = areas.front().first.row; row <= areas.front().last.row; ++row) {
    for (int column = areas.front().first.column; column <= areas.front().last.column; ++column) {
      if (column > areas.front().first.column) text += QChar(u'\t');
      // The shown text of each cell is copied, not its formula.
      if (const std::optional<Cell> cell = model_->CellAt(CellPos{row, column})) text += ToQString(cell->Text());
    }
    // Every row, the last included, ends with a newline.
    text += QChar(u'\n');
  }
  QApplication::clipboard()->setText(text);
}

void InPlaceView::Cut() {
  // The copy comes first, so the clipboard holds the text even if clearing stops partway.
  Copy();
  ClearContents();
}

// The clipboard's text, a row a line and a cell a tab, from the active cell.
void InPlaceView::Paste() {
  Workbook* book = model_->Book();
  Worksheet* worksheet = model_->ActiveSheet();
  if (!book || !worksheet) return;
  const CellPos origin = worksheet->View().ActiveCell();
  const std::vector<TextRow> rows = SplitTabDelimited(ToU16(QApplication::clipboard()->text()));
  try {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // Cell c of row r lands r rows down and c columns right of the active cell; for example, r
        // = 1 and c = 2 from B2 lands at D3.
        const CellPos pos{origin.row + static_cast<int>(r), origin.column + static_cast<int>(c)};
        // Positions past the sheet's last row or column are skipped, not wrapped, and the rest of
        // the row is still tried.
        if (pos.row > limits::kMaxRows || pos.column > limits::kMaxColumns) continue;
        Cell cell(*book, *worksheet, pos);
        cell.SetFormula(rows[r][c], FormulaStyle::A1);
      }
    }
  } catch (const ole::AutomationError& error) {
    Refuse(QString::fromStdString(error.what()));
  }
}

void InPlaceView::ClearContents() {
  // Clearing sets an empty formula on each selected cell, so a failure is reported like any other
  // edit.
  ForEachSelectedCell([](Cell& cell) { cell.SetFormula(u"", FormulaStyle::A1); });
}

}  // namespace sheet
