// The component library's file-open dialog: the owner sets the filter and
// the folder to start in, Execute shows the dialog modally, and FileName
// holds the chosen file's full path when it answers true.
//
// Tests put a function of their own in place of the real dialog (SetExecutor):
// it sees the dialog's settings and answers as a user would, so no test
// needs a real file dialog.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

  // Pairs of description and mask, all separated by "|":
  // "Sounds (*.wav)|*.wav".  Several masks of one pair are separated by ";".
  QString Filter;
  // The folder the dialog opens in; empty for the process's current folder.
  QString InitialDir;
  // The window's caption; empty for the platform's own.
  QString Title;
  // The chosen file's full path after Execute answered true.
  QString FileName;

  // True when the user picked a file, false when they cancelled.
  bool Execute();

  using TExecutor = std::function<bool(TOpenDialog& dialog)>;
  // Every Execute from now on calls the executor instead of showing the
  // real dialog; an empty executor brings the real dialog back.
  static void SetExecutor(TExecutor executor);

 private:
  QWidget* owner_;
};

// The filter in the form Qt's file dialog takes: "Sounds (*.wav)", pairs
// separated by ";;".  A description that already ends in its masks shows
// them once.
QString QtNameFilters(const QString& filter);
