#include "documentForm.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "OrvantaFunctions.h"
#include "ViReplacer.h"
#include "translator.h"

namespace {

constexpr TDefaultText kEditorTexts[] = {
    {243, "Text in cell in different colors."},
    {244, "Size of the text is different in cell."},
    {245, "Underline style is not set for the whole text in the cell."},
    {246, "Please correct text in the cell"},
    {247, "Please apply formatting for the whole cell."},
    {248, "Do you want to save the changes you made to '"},
};

}  // namespace

// Without an editor window, an opening goes as far as the table's check:
// a table that must exist and does not is reported, and Browse is offered.
void OpenTableEditor(TTableEditorMode Mode, const TTableCell* /*Cell*/, std::int32_t /*ErrorKind*/) {
  if (Mode == emNew || ViewReplacer == nullptr) return;
  if (PathExists(ViewReplacer->edTranslationTable->text().toStdString())) return;
  QMessageBox::critical(ViewReplacer, ViewReplacer->windowTitle(),
                        QString::fromUtf8(Translator().GetText(220)));
  ViewReplacer->btnLoad->setFocus();
}

void ShowTableEditorAgain() {}

void FreeTableEditor() {}

void RegisterEditorTexts() {
  RegisterDefaultTexts(kEditorTexts);
}
