#include "CellLook.h"

#include "model/Cell.h"
#include "model/CellFont.h"
#include "model/Styles.h"
#include "model/Workbook.h"
#include "QtText.h"

namespace sheet {

namespace {

// Excel's general alignment: numbers to the right, logical and error
// values centred, text to the left; all at the bottom of the cell.
Qt::Alignment GeneralAlignment(CellValue::Kind kind) {
  switch (kind) {
    case CellValue::Kind::Number:
      return Qt::AlignRight | Qt::AlignBottom;
    case CellValue::Kind::Boolean:
    case CellValue::Kind::Error:
      return Qt::AlignHCenter | Qt::AlignBottom;
    case CellValue::Kind::Empty:
    case CellValue::Kind::Text:
      break;
  }
  return Qt::AlignLeft | Qt::AlignBottom;
}

RunLook Run(const std::u16string& text, const FontProps& font, const Palette& palette) {
  return RunLook{ToQString(text), QtFont(font), FontColor(font, palette)};
}

}  // namespace

QColor QtColor(Rgb rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

QFont QtFont(const FontProps& font) {
  QFont qt(ToQString(font.name.value_or(kDefaultFontName)));
  qt.setPointSizeF(font.size.value_or(kDefaultFontSize));
  qt.setBold(font.bold.value_or(false));
  qt.setItalic(font.italic.value_or(false));
  qt.setUnderline(font.underline.value_or(Underline::None) != Underline::None);
  qt.setStrikeOut(font.strike.value_or(false));
  return qt;
}

QColor FontColor(const FontProps& font, const Palette& palette) {
  return QtColor(palette.Resolve(font.color.value_or(ColorSpec{}), kBlack));
}

CellLook LookOf(const Cell& cell) {
  const Styles& styles = cell.Book().StyleSheet();
  const std::size_t xf = cell.StyleIndex();
  const FontProps& cellFont = styles.FontOf(xf);
  CellLook look;
  look.alignment = GeneralAlignment(cell.Value().kind);
  look.fill = QtColor(cell.Interior());
  const std::u16string text = cell.Text();
  look.text = ToQString(text);
  // The runs show only where the text shows as it is stored; a number
  // format that adds to a text shows it in the cell's font.
  const std::optional<RichString> content = cell.StringContent();
  if (content && content->IsRich() && styles.ShowsTextAsWritten(xf)) {
    for (const TextRun& run : content->runs) {
      if (!run.text.empty()) look.runs.push_back(Run(run.text, RunFont(run.font, cellFont), styles.Colors()));
    }
  } else if (!text.empty()) {
    look.runs.push_back(Run(text, cellFont, styles.Colors()));
  }
  return look;
}

}  // namespace sheet
