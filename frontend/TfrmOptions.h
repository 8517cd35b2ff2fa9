// The options dialog "Advanced Options": which formats of the replace-with
// cell are copied onto replaced text, where a run's results go (the save
// mode and the name mask), and the sound played when a run ends.
//
// The main window builds a new dialog each time it shows it, modally, so
// the dialog starts from the option globals every time.  It writes them
// back only on OK, except the sound file, which is stored at every change
// of its box, so Cancel keeps a new sound file but drops everything else.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "TOpenDialog.h"

namespace Ui {
class TfrmOptions;
}
class QPainter;

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  // WholeCellChecked: whether the main window's "Whole cell" box is
  // checked; the cell highlight only applies to whole cells, so without it
  // the highlight item shows its bit but cannot be changed.
  TfrmOptions(QWidget* Owner, bool WholeCellChecked);
  ~TfrmOptions() override;

  // The string table's texts from BaseId on for the captions, BaseId + 10
  // on for the seven formatting items (the list is filled anew).
  void TranslateCaptions(std::int32_t BaseId);

 protected:
  void showEvent(QShowEvent* event) override;
  // The form sees every key before the focused control does.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(bool WholeCellChecked);
  void FormShow();
  // True when the form took the key.
  bool FormKeyDown(int Key);
  void btnOkClick();
  void rbSaveByMaskClick();
  void chkLbSearchInDrawItem(QPainter& Canvas, int Index, const QRect& Rect);
  void chkLbSearchInExit();
  void chkLbSearchInMouseDown(Qt::MouseButtons Held);
  void chkLbSearchInMouseUp(Qt::MouseButtons Held, const QPoint& Point);
  void chkLbSearchInClickCheck();
  void chkPlaySoundClick();
  void edSoundChange();
  void btnBrowseClick();

  void SetUpDesign();
  void ConnectHandlers();

  std::unique_ptr<Ui::TfrmOptions> ui;
  TOpenDialog dlgOpen;
};

// The dialog while the main window shows it; nullptr otherwise.
extern TfrmOptions* frmOptions;

// Stores the dialog's English texts (ids 340 to 356) into the string
// table's default bank; runs once when the library is loaded.
void RegisterOptionTexts();
