/*
 * Checks two parts of TOpenDialog: how a filter string made of description and mask pairs becomes
 * Qt's name-filter text, and how a static executor can answer Execute in place of the real dialog.
 */
#include "TOpenDialog.h"

#include <gtest/gtest.h>

#include "WidgetTesting.h"

namespace {

TEST(OpenDialogFilter, BecomesQtsNameFilters) {
  // Semicolons between masks become spaces, a description without masks in parentheses gets them
  // added, pairs are joined by ";;", and a description with no mask part gives an empty result.
  const std::pair<QString, QString> cases[] = {
      {"Sounds (*.wav)|*.wav", "Sounds (*.wav)"},
      {"Sounds|*.wav", "Sounds (*.wav)"},
      {"Tables (*.xls *.txt)|*.xls;*.txt", "Tables (*.xls *.txt)"},
      {"Tables (*.xls;*.txt)|*.xls;*.txt|All files|*", "Tables (*.xls *.txt);;All files (*)"},
      {"Workbooks|*.xls;*.xlsx|All files (*)|*", "Workbooks (*.xls *.xlsx);;All files (*)"},
      {"", ""},
      {"A description without masks", ""},
  };
  for (const auto& [filter, expected] : cases) {
    EXPECT_EQ(QtNameFilters(filter), expected) << filter.toStdString();
  }
}

TEST(OpenDialogExecutor, AnswersInPlaceOfTheRealDialog) {
  TOpenDialog dialog(nullptr);
  dialog.InitialDir = "/usr/share/sounds/";
  TOpenDialog::SetExecutor([](TOpenDialog& open) {
    open.FileName = open.InitialDir + "bell.wav";
    return true;
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/usr/share/sounds/bell.wav");
  TOpenDialog::SetExecutor([](TOpenDialog&) { return false; });
  EXPECT_FALSE(dialog.Execute());
  // The executor is static, so it is set back to empty to keep it from reaching later tests.
  TOpenDialog::SetExecutor({});
}

}  // namespace
