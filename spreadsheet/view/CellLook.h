// How a cell looks in the in-place view: its shown text in runs, each with
// the font and colour it shows in, its background and its alignment, in
// Qt's terms.  Plain functions of the model, so tests can check them
// without pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

#include "model/Colors.h"
#include "model/FontProps.h"

namespace sheet {

class Cell;
class Palette;

struct RunLook {
  QString text;
  QFont font;
  QColor color;
};

struct CellLook {
  QString text;               // the cell's text as it shows
  std::vector<RunLook> runs;  // that text, run by run (one run without rich text)
  QColor fill;
  Qt::Alignment alignment;
};

QColor QtColor(Rgb rgb);
// The font as a Qt font (unset properties as a cell shows them) and the
// colour of its characters.
QFont QtFont(const FontProps& font);
QColor FontColor(const FontProps& font, const Palette& palette);

CellLook LookOf(const Cell& cell);

}  // namespace sheet
