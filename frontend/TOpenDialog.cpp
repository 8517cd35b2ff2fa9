/*
 * Shows the open dialog through a process-wide replaceable executor when one is set, and through
 * QFileDialog otherwise. It also turns the component's "description|masks" filter into Qt's
 * ";;"-separated name filters.
 */
#include "TOpenDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace {

TOpenDialog::TExecutor& Executor() {
  // A function-local static: one executor serves every dialog and is built on first use.
  static TOpenDialog::TExecutor executor;
  return executor;
}

bool ShowFileDialog(QWidget* owner, TOpenDialog& dialog) {
  const QString chosen =
      QFileDialog::getOpenFileName(owner, dialog.Title, dialog.InitialDir, QtNameFilters(dialog.Filter));
  // An empty answer means cancel, and FileName then keeps its earlier value.
  if (chosen.isEmpty()) return false;
  dialog.FileName = chosen;
  return true;
}

}  // namespace

bool TOpenDialog::Execute() {
  if (Executor()) return Executor()(*this);
  return ShowFileDialog(owner_, *this);
}

void TOpenDialog::SetExecutor(TExecutor executor) { Executor() = std::move(executor); }

QString QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Reads the parts two at a time, and a last description with no mask after it is dropped. For
  // example, "Tables (*.xls;*.xlsx)|*.xls;*.xlsx" loses its own " (*.xls;*.xlsx)" and becomes
  // "Tables (*.xls *.xlsx)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const QString masks = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
    // Qt reads the masks from the description's last parentheses, so masks
    // the description shows already are shown once, in Qt's form.
    for (const QString& shown : {" (" + parts[i + 1] + ")", " (" + masks + ")"}) {
      if (description.endsWith(shown)) description.chop(shown.size());
    }
    filters.append(description + " (" + masks + ")");
  }
  return filters.join(";;");
}
