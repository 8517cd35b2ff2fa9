#include "ExcelModule.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "FindMatches.h"
#include "automation/OleObjects.h"
#include "system/TextCodec.h"
#include "system/Trace.h"

using ole::Variant;

namespace {

constexpr const char* kApplicationProgId = "Excel.Application";
constexpr const char* kApplicationClassId = "{00024500-0000-0000-C000-000000000046}";

// Table-reading steps.
constexpr std::int32_t kStepRowBegun = 60;
constexpr std::int32_t kStepFindClassified = 61;
constexpr std::int32_t kStepReplaceClassified = 62;
constexpr std::int32_t kStepInterior = 63;
constexpr std::int32_t kStepFontStyle = 64;
constexpr std::int32_t kStepFontSize = 65;
constexpr std::int32_t kStepFontName = 66;
constexpr std::int32_t kStepFormatsRead = 67;
constexpr std::int32_t kStepTextsConverted = 68;

// Where SearchWorkbook looks, and what the application's Find is told.
constexpr std::int32_t kLookInValues = 1;
constexpr std::int32_t kLookInFormulas = 2;
constexpr std::int32_t xlValues = -4163;
constexpr std::int32_t xlFormulas = -4123;
constexpr std::int32_t xlPart = 2;
constexpr std::int32_t xlByRows = 1;
constexpr std::int32_t xlNext = 1;

// The application's search takes at most this many bytes of 8-bit text.
constexpr std::size_t kMaxFindBytes = 255;
constexpr std::size_t kMaxBytesOfUnit = 3;  // in UTF-8, the system code page

// What a cell value is to the table, by its type code.
enum class TValueClass { Text, Number, Empty, Other };

TValueClass ClassOf(const Variant& value) {
  switch (value.BaseType()) {
    case ole::varOleStr:
      return TValueClass::Text;
    case ole::varSmallint: case ole::varInteger: case ole::varDouble: case ole::varCurrency:
    case ole::varDate: case ole::varShortInt: case ole::varByte: case ole::varWord:
    case ole::varInt64:
      return TValueClass::Number;
    case ole::varEmpty: case ole::varNull:
      return TValueClass::Empty;
    default:
      return TValueClass::Other;
  }
}

// Colours and style numbers arrive as any numeric type; only their low 32
// bits count.
std::int32_t Low32(const Variant& value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.ToInt64()));
}

// Bold and italic are 0 when the characters of the cell differ, or when
// they cannot be read at all.
template <typename Read>
std::int32_t IntOrZero(Read read) {
  try {
    return read().ToInt32();
  } catch (const std::exception&) {
    win::TraceDroppedError("TExcelObject: a font flag");
    return 0;
  }
}

// Through the system code page and back, which is how text leaves and
// re-enters the engine's 8-bit world.  The code page is UTF-8, which holds
// every unit but a lone surrogate: a text without surrogates comes back as
// it went, and is spared the two conversions.
std::u16string ThroughCodePage(Variant value) {
  std::u16string text = std::move(value).ToString();
  if (!win::HasSurrogate(text)) return text;
  return win::Utf8ToUtf16(win::Utf16ToUtf8(text));
}

bool IsContinuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0u) == 0x80u; }

// The application's search text: the find text, or, when its 8-bit form is
// longer than the search takes, the characters of its first bytes.  The
// matcher still judges by the whole find text.
std::u16string SearchText(std::u16string_view find) {
  // No unit takes more than three bytes (a lone surrogate becomes U+FFFD,
  // a pair four bytes for two units): a short text needs no conversion to
  // be known to fit, and every row of a table asks.
  if (find.size() <= kMaxFindBytes / kMaxBytesOfUnit) return std::u16string(find);
  const std::string ansi = win::Utf16ToUtf8(find);
  if (ansi.size() <= kMaxFindBytes) return std::u16string(find);
  std::size_t cut = kMaxFindBytes;
  while (cut > 0 && IsContinuationByte(ansi[cut])) --cut;
  return win::Utf8ToUtf16(std::string_view(ansi).substr(0, cut));
}

std::int32_t ToPosition(std::size_t position) {
  if (position > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("replaced text too long for 32-bit positions");
  }
  return static_cast<std::int32_t>(position);
}

// Text with the matches list[from...] replaced, each record moved to the
// replacement's place in the new text.
std::u16string ReplaceMatches(std::u16string_view text, std::u16string_view replace,
                              TMatchList& list, std::size_t from) {
  std::u16string result;
  result.reserve(text.size() + replace.size());
  std::size_t copied = 0;  // characters of text taken so far
  for (std::size_t k = from; k < list.size(); ++k) {
    TMatchPos& match = list[k];
    const auto start = static_cast<std::size_t>(match.Start - 1);
    result.append(text.substr(copied, start - copied));
    const std::int32_t newStart = ToPosition(result.size() + 1);
    result.append(replace);
    copied = static_cast<std::size_t>(match.End);
    match = TMatchPos{newStart, ToPosition(result.size())};
  }
  result.append(text.substr(copied));
  return result;
}

// The application's search of one row's find text in one kind of content,
// in arguments that the caller keeps: a sheet is searched a call for every
// cell found, and a table searches every row, while only the text, the
// place, the case rule and the cell to search after change.
class TCellFind {
 public:
  using TArguments = std::array<Variant, 8>;

  // What every search passes alike; the rest is set by each.
  static TArguments Initial() {
    TArguments arguments;
    arguments[kLookAt] = Variant(xlPart);
    arguments[kSearchOrder] = Variant(xlByRows);
    arguments[kSearchDirection] = Variant(xlNext);
    arguments[kMatchByte] = Variant(false);
    return arguments;
  }

  // Arguments are those Initial gave, as every search leaves them.
  TCellFind(TArguments& Arguments, std::u16string_view Find, std::uint32_t Flags, std::int32_t Where)
      : FArguments(Arguments) {
    FArguments[kWhat] = Variant(SearchText(Find));
    FArguments[kLookIn] = Variant(Where == kLookInValues ? xlValues : xlFormulas);
    FArguments[kMatchCase] = Variant((Flags & sfCaseSensitive) != 0);
  }
  TCellFind(const TCellFind&) = delete;
  TCellFind& operator=(const TCellFind&) = delete;
  // The last cell searched after is let go with the search.
  ~TCellFind() { FArguments[kAfter] = Variant(); }

  // The next cell of Cells after After, wrapping to the top; no object when
  // there is none.
  Variant Next(const Variant& Cells, const Variant& After) {
    FArguments[kAfter] = After;
    return Cells.Call("Find", FArguments);
  }

 private:
  enum : std::size_t { kWhat, kAfter, kLookIn, kLookAt, kSearchOrder, kSearchDirection, kMatchCase, kMatchByte };
  TArguments& FArguments;
};

// Where ReplaceAll looks, by its flags.
enum class TSearchPlace { Values, Formulas, HyperlinksAndValues };

TSearchPlace PlaceOf(std::uint32_t Flags) {
  const int where = ((Flags & sfHyperlinks) != 0 ? 2 : 0) + ((Flags & sfFormulas) != 0 ? 1 : 0);
  switch (where) {
    case 1: return TSearchPlace::Formulas;
    case 2: return TSearchPlace::HyperlinksAndValues;
    default: return TSearchPlace::Values;  // also when both bits are set
  }
}

// The view of a workbook: active sheet and cell, each 1 unless read.
struct TView {
  std::int32_t Sheet = 1;
  std::int32_t Row = 1;
  std::int32_t Column = 1;
};

TView RememberView(const Variant& workbook) {
  TView view;
  try {
    const Variant sheet = workbook.Get("ActiveSheet");
    if (!sheet.IsEmpty()) view.Sheet = sheet.Get("Index").ToInt32();
    const Variant cell = workbook.Get("Application").Get("ActiveCell");
    view.Row = cell.Get("Row").ToInt32();
    view.Column = cell.Get("Column").ToInt32();
  } catch (const std::exception&) {
    // What could not be read stays 1: the first sheet and its A1.
    win::TraceDroppedError("TExcelObject: RememberView");
  }
  return view;
}

void ActivateSheetAndCell(const Variant& sheet, std::int32_t row, std::int32_t column) {
  sheet.Call("Activate");
  sheet.Get("Cells").Get("Item", {row, column}).Call("Activate");
}

void RestoreView(const Variant& workbook, const TView& view) {
  try {
    const Variant sheet = workbook.Get("Worksheets").Get("Item", {view.Sheet});
    if (!sheet.IsEmpty()) ActivateSheetAndCell(sheet, view.Row, view.Column);
  } catch (const std::exception&) {
    // A view that cannot be restored costs nothing of the replacements.
    win::TraceDroppedError("TExcelObject: RestoreView");
  }
}

}  // namespace

// The running cell search of one table row.
struct TExcelObject::TCellSearch {
  std::u16string_view Find;
  const TFindPattern& Pattern;  // Find, read once for every cell
  std::u16string_view Replace;
  std::uint32_t Flags;
  std::int32_t LookIn;
};

// ---- the application instance ------------------------------------------

TExcelObject::TExcelObject() : FFindArguments(TCellFind::Initial()) {
  try {
    Connect();
  } catch (...) {
    // The instance started but refused its settings: quit it again.
    try {
      Disconnect(true);
    } catch (...) {
      win::TraceDroppedError("TExcelObject: quit after a refused start");
    }
    throw;
  }
}

TExcelObject::~TExcelObject() {
  try {
    Disconnect(true);
  } catch (...) {
    // A destructor cannot report; the references go with the members.
    win::TraceDroppedError("TExcelObject::~TExcelObject");
  }
}

void TExcelObject::Connect() {
  try {
    FApplication = ole::CreateOleObject(kApplicationProgId);
  } catch (const std::exception&) {
    // Not installed or not startable: FConnected says so.
    win::TraceDroppedError("TExcelObject::Connect");
  }
  FConnected = !FApplication.IsEmpty();
  if (!FConnected) return;
  FApplication.Put("DisplayAlerts", false);
  FApplication.Put("AskToUpdateLinks", false);
}

void TExcelObject::Disconnect(bool QuitIfIdle) {
  if (FConnected && QuitIfIdle) {
    CloseFile();
    if (WorkbookCount() == 0) {
      try {
        FApplication.Call("Quit");
      } catch (const std::exception&) {
        // An instance that will not quit goes with its last reference.
        win::TraceDroppedError("TExcelObject::Disconnect: Quit");
      }
    }
  }
  FApplication = Variant();
  FWorkbook = Variant();
}

bool TExcelObject::GetVisible() { return FApplication.Get("Visible").ToBool(); }

void TExcelObject::SetVisible(bool Value) { FApplication.Put("Visible", Value); }

void TExcelObject::OpenFile(const std::string& FileName) {
  FReplaceCount = 0;
  FWorkbook = FApplication.Get("Workbooks").Call("Add", {Variant::FromAnsi(FileName)});
}

void TExcelObject::CloseFile() {
  if (FWorkbook.IsEmpty()) return;
  FWorkbook.Call("Close", {false, Variant(), Variant()});
  FWorkbook = Variant();
}

void TExcelObject::SaveCopyAndClose(const std::string& FileName) {
  if (FWorkbook.IsEmpty()) return;
  FWorkbook.Call("SaveCopyAs", {Variant::FromAnsi(FileName)});
  FWorkbook.Call("Close", {false});
  FWorkbook = Variant();
}

std::int32_t TExcelObject::WorkbookCount() {
  return FApplication.Get("Workbooks").Get("Count").ToInt32();
}

// ---- the translation table ----------------------------------------------

// Each row takes its cells anew from the workbook, so that nothing of an
// earlier row's objects is relied on.
Variant TExcelObject::TableCell(std::int32_t Column) const {
  return FWorkbook.Get("Application").Get("Cells").Get("Item", {FRow, Column});
}

bool TExcelObject::ReadRow(std::u16string& Find, std::u16string& Replace,
                           TFormating& FindFormat, TFormating& ReplaceFormat) {
  FStep = kStepRowBegun;
  Find.clear();
  Replace.clear();
  const Variant findCell = TableCell(1);
  Variant findValue = findCell.Get("Value");
  const Variant replaceCell = TableCell(2);
  Variant replaceValue = replaceCell.Get("Value");

  FStep = kStepFindClassified;
  switch (ClassOf(findValue)) {
    case TValueClass::Text: break;
    case TValueClass::Number: findValue = findCell.Get("Text"); break;
    default: return false;
  }

  FStep = kStepReplaceClassified;
  switch (ClassOf(replaceValue)) {
    case TValueClass::Text: break;
    case TValueClass::Number: replaceValue = replaceCell.Get("Text"); break;
    case TValueClass::Empty: replaceValue = Variant(std::u16string()); break;
    case TValueClass::Other: return false;
  }

  ReadFormatOf(findCell, FindFormat);
  ReadFormatOf(replaceCell, ReplaceFormat);
  ++FRow;

  Find = findValue.ToString();
  FStep = kStepTextsConverted;
  Replace = replaceValue.ToString();
  return true;
}

void TExcelObject::ReadCellFormat(std::int32_t Column, TFormating& Format) {
  FStep = kStepInterior;
  ReadFormatOf(TableCell(Column), Format);
}

// The cell's font is taken once: a font that cannot be had fails the step
// of the font style all the same, at its first colour, after the flags that
// read as 0 without it.
void TExcelObject::ReadFormatOf(const Variant& Cell, TFormating& Format) {
  FStep = kStepInterior;
  Format.InteriorColor = Low32(Cell.Get("Interior").Get("Color"));

  FStep = kStepFontStyle;
  const Variant font = Cell.Get("Font");
  Format.Bold = IntOrZero([&] { return font.Get("Bold"); });
  Format.Italic = IntOrZero([&] { return font.Get("Italic"); });
  Format.FontColor = Low32(font.Get("Color"));

  FStep = kStepFontSize;
  Format.FontSize = font.Get("Size").ToDouble();

  FStep = kStepFontName;
  try {
    Format.FontName = font.Get("Name").ToString();
  } catch (const std::exception&) {
    win::TraceDroppedError("TExcelObject::ReadCellFormat: font name");
    Format.FontName.clear();  // the cell mixes fonts
  }
  Format.Underline = Low32(font.Get("UnderLine"));
  FStep = kStepFormatsRead;
}

void TExcelObject::GetErrorCell(TCellPos& Cell) {
  std::int32_t column = 2;
  try {
    TableCell(1).Get("Value");
    TFormating scratch;
    ReadCellFormat(1, scratch);
  } catch (const std::exception&) {
    win::TraceDroppedError("TExcelObject::GetErrorCell");
    column = 1;
  }
  Cell = TCellPos{FRow, column};
}

// ---- replacing ----------------------------------------------------------

void TExcelObject::ReplaceInText(std::u16string_view Text, std::u16string_view Find,
                                 std::u16string_view Replace, std::uint32_t Flags,
                                 TMatchList* List, std::u16string& Result) {
  ReplaceInText(Text, TFindPattern(Find, Flags), Replace, List, Result);
}

void TExcelObject::ReplaceInText(std::u16string_view Text, const TFindPattern& Find,
                                 std::u16string_view Replace, TMatchList* List, std::u16string& Result) {
  // A list of its own, kept between calls so that a cell's matches need no
  // allocation of their own.
  if (List == nullptr) FTextMatches.clear();
  TMatchList& matches = List != nullptr ? *List : FTextMatches;
  const std::size_t before = matches.size();
  Find.Run(Text, matches);
  FReplaceCount += static_cast<std::int32_t>(matches.size() - before);
  // Result may be the caller's Text itself: build the new text apart.
  std::u16string replaced = matches.size() == before || FMode == fmJustFind
                                ? std::u16string(Text)
                                : ReplaceMatches(Text, Replace, matches, before);
  Result = std::move(replaced);
}

void TExcelObject::ReplaceAll(std::u16string_view Find, std::u16string_view Replace,
                              const TFormating* Format, std::uint32_t Flags) {
  FFormat = Format;
  const TView view = RememberView(FWorkbook);
  switch (PlaceOf(Flags)) {
    case TSearchPlace::Formulas:
      SearchWorkbook(Find, Replace, Flags, kLookInFormulas);
      break;
    case TSearchPlace::HyperlinksAndValues:
      ReplaceInHyperlinks(Find, Replace);
      SearchWorkbook(Find, Replace, Flags, kLookInValues);
      break;
    case TSearchPlace::Values:
      SearchWorkbook(Find, Replace, Flags, kLookInValues);
      break;
  }
  RestoreView(FWorkbook, view);
}

// The first search of each sheet that SearchSheet would make, after A1
// (where a search without a cell to start after starts), without the
// activations around it.
bool TExcelObject::RowFindsCells(std::u16string_view Find, std::uint32_t Flags) {
  const TSearchPlace place = PlaceOf(Flags);
  if (place == TSearchPlace::HyperlinksAndValues) return true;
  TCellFind search(FFindArguments, Find, Flags, place == TSearchPlace::Formulas ? kLookInFormulas : kLookInValues);
  try {
    for (const Variant& cells : SearchedCells()) {
      if (search.Next(cells, Variant()).IsDispatch()) return true;
    }
    return false;
  } catch (const std::exception&) {
    // ReplaceAll finds out for itself.
    win::TraceDroppedError("TExcelObject::RowFindsCells");
    return true;
  }
}

// Taken once for each workbook: the run adds no sheet and protects none.
const std::vector<Variant>& TExcelObject::SearchedCells() {
  if (FWorkbook.IsDispatch() && FSearchedOf == FWorkbook) return FSearchedCells;
  std::vector<Variant> searched;
  const Variant worksheets = FWorkbook.Get("Worksheets");
  const std::int32_t count = worksheets.Get("Count").ToInt32();
  for (std::int32_t index = 1; index <= count; ++index) {
    const Variant sheet = worksheets.Get("Item", {index});
    if (!sheet.IsEmpty() && !sheet.Get("ProtectContents").ToBool()) searched.push_back(sheet.Get("Cells"));
  }
  FSearchedCells = std::move(searched);
  FSearchedOf = FWorkbook;
  return FSearchedCells;
}

void TExcelObject::SearchWorkbook(std::u16string_view Find, std::u16string_view Replace,
                                  std::uint32_t Flags, std::int32_t LookIn) {
  const TFindPattern pattern(Find, Flags);
  const TCellSearch search{Find, pattern, Replace, Flags, LookIn};
  try {
    const Variant worksheets = FWorkbook.Get("Worksheets");
    const std::int32_t count = worksheets.Get("Count").ToInt32();
    for (std::int32_t index = 1; index <= count; ++index) SearchSheet(search, worksheets, index);
  } catch (const std::exception&) {
    // The remaining sheets are left alone for this row.
    win::TraceDroppedError("TExcelObject::SearchWorkbook");
  }
}

// The objects the activation got serve the search as well: the sheet's
// cells, and A1, after which the search starts.  Each cell found is the
// one after which the next search starts.
void TExcelObject::SearchSheet(const TCellSearch& Search, const Variant& Worksheets, std::int32_t Index) {
  const Variant sheet = Worksheets.Get("Item", {Index});
  if (sheet.IsEmpty() || sheet.Get("ProtectContents").ToBool()) return;
  Variant cells;
  Variant after;
  try {
    sheet.Call("Activate");
    cells = sheet.Get("Cells");
    after = cells.Get("Item", {std::int32_t{1}, std::int32_t{1}});
    after.Call("Activate");
  } catch (const std::exception&) {
    // The search does not need the view.
    win::TraceDroppedError("TExcelObject::SearchSheet: activate");
  }

  TCellFind find(FFindArguments, Search.Find, Search.Flags, Search.LookIn);
  try {
    if (!cells.IsDispatch()) cells = sheet.Get("Cells");
    if (!after.IsDispatch()) after = cells.Get("Item", {std::int32_t{1}, std::int32_t{1}});
    std::int32_t row = 1;
    std::int32_t column = 1;
    for (;;) {
      const Variant found = find.Next(cells, after);
      if (!found.IsDispatch()) return;
      const std::int32_t foundRow = found.Get("Row").ToInt32();
      const std::int32_t foundColumn = found.Get("Column").ToInt32();
      // The search starts after A1 and wraps to the top, so A1 comes last
      // and a cell at or before the position means every candidate is done.
      if (foundRow == 1 && foundColumn == 1) {
        ReplaceInCell(Search, found);
        return;
      }
      if (foundRow < row || (foundRow == row && foundColumn <= column)) return;
      row = foundRow;
      column = foundColumn;
      after = found;
      ReplaceInCell(Search, found);
    }
  } catch (const std::exception&) {
    // This sheet ends here; what was changed and counted stays.
    win::TraceDroppedError("TExcelObject::SearchSheet");
  }
}

void TExcelObject::ReplaceInCell(const TCellSearch& Search, const Variant& Cell) {
  Cell.Call("Activate");
  const bool values = Search.LookIn == kLookInValues;
  const std::u16string text = ThroughCodePage(Cell.Get(values ? "Value" : "Formula"));

  const bool copyFormats = FFormatFlags != 0 && !Search.Replace.empty();
  FCellMatches.clear();
  std::u16string replaced;
  ReplaceInText(text, Search.Pattern, Search.Replace, copyFormats ? &FCellMatches : nullptr, replaced);
  if (FMode == fmJustFind) return;

  if (replaced != text) Cell.Put(values ? "FormulaR1C1" : "Formula", Variant(std::move(replaced)));
  if (copyFormats) ApplyFormats(Cell, FCellMatches, ToPosition(Search.Replace.size()));
}

void TExcelObject::ApplyFormats(const Variant& Cell, const TMatchList& Matches,
                                std::int32_t ReplaceLength) const {
  if (FFormat == nullptr) return;
  const TFormating& format = *FFormat;
  for (const TMatchPos& match : Matches) {
    const Variant font = Cell.Get("Characters", {match.Start, ReplaceLength}).Get("Font");
    if ((FFormatFlags & ffBold) != 0) font.Put("Bold", Variant(format.Bold));
    if ((FFormatFlags & ffFontColor) != 0) font.Put("Color", Variant(format.FontColor));
    if ((FFormatFlags & ffFontSize) != 0) font.Put("Size", Variant(format.FontSize));
    if ((FFormatFlags & ffFontName) != 0) font.Put("Name", Variant(format.FontName));
    if ((FFormatFlags & ffUnderline) != 0) font.Put("UnderLine", Variant(format.Underline));
    if ((FFormatFlags & ffItalic) != 0) font.Put("Italic", Variant(format.Italic));
    if ((FFormatFlags & ffHighlight) != 0) {
      Cell.Get("Interior").Put("Color", Variant(format.InteriorColor));
    }
  }
}

void TExcelObject::ReplaceInHyperlinks(std::u16string_view Find, std::u16string_view Replace) {
  std::int32_t count = 0;
  try {
    count = FWorkbook.Get("Worksheets").Get("Count").ToInt32();
  } catch (const std::exception&) {
    win::TraceDroppedError("TExcelObject::ReplaceInHyperlinks: sheet count");
    return;  // the value search still runs
  }
  for (std::int32_t index = 1; index <= count; ++index) {
    try {
      ReplaceInSheetHyperlinks(index, Find, Replace);
    } catch (const std::exception&) {
      // The rest of this sheet's hyperlinks are skipped; the next sheet follows.
      win::TraceDroppedError("TExcelObject::ReplaceInHyperlinks");
    }
  }
}

// Protected sheets too: protection guards cell contents, not link addresses.
// Addresses ignore case and know no words or whole cells.
void TExcelObject::ReplaceInSheetHyperlinks(std::int32_t Index, std::u16string_view Find,
                                            std::u16string_view Replace) {
  const Variant links = FWorkbook.Get("Worksheets").Get("Item", {Index}).Get("HyperLinks");
  const std::int32_t count = links.Get("Count").ToInt32();
  const TFindPattern pattern(Find, 0);
  for (std::int32_t j = 1; j <= count; ++j) {
    const Variant link = links.Get("Item", {j});
    const std::u16string address = ThroughCodePage(link.Get("Address"));
    std::u16string replaced;
    ReplaceInText(address, pattern, Replace, nullptr, replaced);
    if (replaced != address) link.Put("Address", Variant(replaced));
  }
}

// ---- the installed version ----------------------------------------------

std::int32_t GetExcelVersion() {
  std::u16string progId;
  try {
    const ole::HRESULT result = ole::ProgIDFromCLSID(kApplicationClassId, progId);
    if (result < 0) return 0;  // not registered, or the registry unreadable
  } catch (const std::exception&) {
    win::TraceDroppedError("GetExcelVersion");
    return 0;
  }
  return DigitsToInt(win::Utf16ToUtf8(progId));
}

std::int32_t DigitsToInt(std::string_view Text) {
  std::uint32_t value = 0;
  for (const char ch : Text) {
    if (ch >= '0' && ch <= '9') value = value * 10u + static_cast<std::uint32_t>(ch - '0');
  }
  return static_cast<std::int32_t>(value);
}
