#include "TextWorkbook.h"

#include "Cell.h"
#include "NumberText.h"
#include "SpreadsheetError.h"
#include "Workbook.h"
#include "Worksheet.h"
#include "package/PackageLimits.h"
#include "system/TextCodec.h"
#include "system/TextEncoding.h"
#include "text/TabDelimited.h"

namespace sheet {

namespace {

// Far above any real table (a full sheet of rows of a find and a replace
// text of a few words each), and small enough to be read and decoded at
// once without harm.
constexpr std::size_t kMaxTextFileSize = std::size_t{32} << 20;

// A number as the file itself writes one, not a text that the locale
// would read as a number.
std::optional<double> PlainNumber(std::u16string_view field) {
  std::string ascii;
  for (const char16_t ch : field) {
    const bool allowed = (ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || ch == u'.' || ch == u'e' ||
                         ch == u'E' || ch == u' ';
    if (!allowed) return std::nullopt;
    ascii.push_back(static_cast<char>(ch));
  }
  return ParseNumberText(ascii);
}

void CheckPlace(std::size_t row, std::size_t column, const std::u16string& field) {
  if (row > static_cast<std::size_t>(limits::kMaxRows)) {
    Fail("The text has more lines than the " + std::to_string(limits::kMaxRows) + " rows of a sheet");
  }
  if (column > static_cast<std::size_t>(limits::kMaxColumns)) {
    Fail("Line " + std::to_string(row) + " of the text has more fields than the " +
         std::to_string(limits::kMaxColumns) + " columns of a sheet");
  }
  if (field.size() > limits::kMaxCellText) {
    Fail("Field " + std::to_string(column) + " of line " + std::to_string(row) + " is longer than the " +
         std::to_string(limits::kMaxCellText) + " characters a cell can hold");
  }
}

void WriteField(Workbook& workbook, Worksheet& worksheet, CellPos pos, const std::u16string& field) {
  Cell cell(workbook, worksheet, pos);
  if (const std::optional<double> number = PlainNumber(field)) {
    cell.SetFormula(win::Utf8ToUtf16(NumberText(*number)), FormulaStyle::A1);
  } else {
    cell.StoreString(RichString::Plain(field));
    workbook.NoteCellChanged(worksheet, false);
  }
}

}  // namespace

bool IsTextFileName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  for (char& ch : extension) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return extension == ".txt";
}

std::unique_ptr<Workbook> WorkbookFromText(std::string_view bytes) {
  if (bytes.size() > kMaxTextFileSize) {
    Fail("The text is larger than the " + std::to_string(kMaxTextFileSize >> 20) + " MB of a text table");
  }
  const win::DecodedText decoded = win::DecodeText(bytes);
  // The text is measured before any cell is made: a text beyond the sheet
  // fails at the first field beyond a limit, without building the rows
  // before it.
  TabDelimitedReader measure(decoded.text, limits::kMaxCellText);
  TabField field;
  while (measure.Next(field)) CheckPlace(field.row, field.column, field.text);

  std::unique_ptr<Workbook> workbook = Workbook::CreateBlank();
  Worksheet& worksheet = workbook->WorksheetAt(0);
  TabDelimitedReader reader(decoded.text);
  while (reader.Next(field)) {
    if (field.text.empty()) continue;
    WriteField(*workbook, worksheet, CellPos{static_cast<int>(field.row), static_cast<int>(field.column)},
               field.text);
  }
  return workbook;
}

}  // namespace sheet
