// Helpers of the tests of the embedded sheet: one QApplication for the
// program on Qt's offscreen platform, a window with a menu bar and an OLE
// container, the spreadsheet application installed in the test's own
// registry, modal dialogs answered by code, and screenshots.
#pragma once

#include <QApplication>
#include <QMenuBar>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <string>

#include "EngineTestSupport.h"
#include "ole/TOleContainer.h"

namespace view_testing {

// A generated workbook of the spreadsheet's tests (tests/fixtures/spreadsheet).
std::string SpreadsheetFixture(const std::string& name);
// Saves the widget's picture as <build dir>/screenshots/<name>.png.
void Screenshot(QWidget& widget, const std::string& name);
// The modal dialog that opens next is handed to `answer` once it shows.
void AnswerNextModal(std::function<void(QWidget* dialog)> answer);
// Lets posted events and deferred calls run.
void Settle();

class EmbeddedSheetTest : public engine_testing::SpreadsheetTest {
 protected:
  EmbeddedSheetTest();
  ~EmbeddedSheetTest() override;

  // The object's window inside the container, and its grid.
  QWidget* View() const;
  QTableView* Grid() const;
  QStringList MenuTitles() const;
  // A cell of the active sheet, through the object's automation interface.
  ole::Variant Cell(int row, int column) const;

  QWidget window_;
  QMenuBar* menuBar_;
  vcl::TOleContainer* container_;
};

}  // namespace view_testing
