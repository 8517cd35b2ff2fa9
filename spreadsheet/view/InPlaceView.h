// The spreadsheet application's window inside an OLE container: the
// formatting bar, the grid of the active sheet and the tabs of the
// worksheets, with the Edit and Format menus that it merges into the
// container's menu bar while it is active in place.  Its commands act on
// the selection; the formatting commands give whole cells one font name,
// size, colour, bold, italic, underline or fill (every run of a rich text
// too).
#pragma once

#include <QWidget>

#include <functional>

#include "objects/Targets.h"
#include "model/FontProps.h"

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QTabBar;
class QToolBar;

namespace sheet {

class Cell;
class SheetGrid;
class SheetModel;

class InPlaceView final : public QWidget {
 public:
  InPlaceView(WorkbookTarget workbook, QWidget* parent);
  ~InPlaceView() override;

  // The menus join the menu bar; they leave it when the view goes.
  void MergeMenus(QMenuBar* menuBar);
  // Shows another workbook of the same object.
  void SetWorkbook(WorkbookTarget workbook);
  // The workbook closed: the view shows nothing and changes nothing more.
  void Detach();

  SheetGrid& Grid() { return *grid_; }

  // The formatting commands, over the whole cells of the selection.
  void ApplyFont(const FontProps& change);
  void ApplyFill(Rgb rgb);

 private:
  void BuildMenus();
  void BuildFormattingBar();
  void ConnectSheet();
  void RebuildTabs();
  void ShowActiveCellFormat();
  void ForEachSelectedCell(const std::function<void(Cell&)>& change);
  void Refuse(const QString& message);

  void ChooseFont();
  void ChooseFontColor();
  void ChooseFill();
  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();
  void NameTyped();
  void SizeTyped();
  void Copy();
  void Cut();
  void Paste();
  void ClearContents();

  SheetModel* model_;
  SheetGrid* grid_;
  QTabBar* tabs_;
  QToolBar* formattingBar_;
  QComboBox* fontName_;
  QComboBox* fontSize_;
  QMenu* editMenu_;
  QMenu* formatMenu_;
  QAction* bold_ = nullptr;
  QAction* italic_ = nullptr;
  QAction* underline_ = nullptr;
  std::vector<std::size_t> tabSheets_;  // worksheet index of each tab
  bool showingFormat_ = false;
};

}  // namespace sheet
