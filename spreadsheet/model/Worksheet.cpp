/*
 * Reads one worksheet part into an index of its rows and cells, checking each row, cell, style
 * index and shared string index against the grid and the workbook's tables, and refusing a bad
 * file through Fail. The rows come either from the sheetData element of the DOM or from separate
 * text of that element's content. That text is read row by row by a plain text reader where it can
 * be, into compact cells that keep no XML elements, and is otherwise parsed a piece at a time and
 * copied into the DOM. A compact row gets its cell elements from ExpandRow only when a cell of it
 * must be edited, and WriteRows prints it straight from the index. Lookups go through
 * IndexedCellAt and its hints, every edit drops the cell's search caches through
 * ForgetSearchTexts, and PrepareSave writes the view and dimension back before a save.
 */
#include "Worksheet.h"

#include <algorithm>
#include <cstring>

#include "RichText.h"
#include "SheetSchema.h"
#include "SpreadsheetError.h"
#include "package/PackageLimits.h"
#include "package/XmlDocument.h"
#include "package/XmlNodes.h"
#include "package/XmlSplit.h"
#include "system/TextCodec.h"
#include "text/FormulaR1C1.h"

namespace sheet {

namespace {

// Never returns: Fail is given a message that names the worksheet part and says what is wrong with
// it.
[[noreturn]] void BadSheet(const std::string& part, const std::string& why) {
  Fail("The file is not a valid workbook: the worksheet \"" + part + "\" " + why);
}

// Rows and columns count from 1, and both limits are inclusive.
bool InGrid(CellPos pos) {
  return pos.row >= 1 && pos.row <= limits::kMaxRows && pos.column >= 1 &&
         pos.column <= limits::kMaxColumns;
}

// A binary search for the first item whose projected key is not less than the key; the range must
// already be sorted by that key, as rows are by number and a row's cells are by column.
template <typename Range, typename Key, typename Projection>
auto LowerBound(Range& range, Key key, Projection projection) {
  return std::lower_bound(range.begin(), range.end(), key, [&](const auto& item, Key k) {
    return projection(item) < k;
  });
}

// 256 MiB (268,435,456): the most that a shared formula's member count times its length may come
// to in ExpandSharedFormula.
constexpr std::size_t kMaxExpandedFormulaText = std::size_t{256} << 20;

// The rows' text is parsed a piece of about this size at a time: the DOM of
// a piece lives only until its rows are indexed.
constexpr std::size_t kRowsPiece = std::size_t{1} << 20;
// The rows lie below the worksheet and its sheetData.
constexpr int kRowDepth = 2;

// The row's number from its r, or -1 for no number in the grid.
int RowNumberOfText(std::string_view text) {
  // Digits only, so "+3" and " 3" give -1; the loop stops as soon as the number passes kMaxRows,
  // so a long run of digits cannot overflow. "0" gives 0, which the callers refuse as being below
  // 1.
  long long number = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return -1;
    number = number * 10 + (ch - '0');
    if (number > limits::kMaxRows) return -1;
  }
  return text.empty() ? -1 : static_cast<int>(number);
}

// A row with no r takes the implied number, which callers pass as the previous row's number plus
// one.
int RowNumberOf(const pugi::xml_node& row, int implied) {
  const pugi::xml_attribute r = row.attribute("r");
  return r ? RowNumberOfText(r.value()) : implied;
}

// The value of the first attribute of the name, as the parser finds it.
std::optional<std::string_view> AttributeOf(const std::vector<PlainAttribute>& attributes, std::string_view name) {
  // When a name repeats, the first value wins.
  for (const PlainAttribute& attribute : attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

// Where a piece of rows that the parser reads ends: after the row in which
// the piece's first row ends, and the rows after it up to the first that
// the text reader takes or some kRowsPiece bytes on.
std::size_t ParsedPieceEnd(std::string_view rows, std::size_t from, PlainRow& probe) {
  // The do-while always takes at least one whole row. With from 0, a first row ending at byte 500
  // and a row at 500 that ReadPlainRow accepts, the piece is [0, 500). The probe is overwritten by
  // each test, and text with no further end tag runs to the end of the rows.
  constexpr std::string_view kEndTag = "</row>";
  std::size_t end = from;
  do {
    const std::size_t tag = rows.find(kEndTag, end);
    if (tag == std::string_view::npos) return rows.size();
    end = tag + kEndTag.size();
  } while (end < rows.size() && end - from < kRowsPiece && !ReadPlainRow(rows, end, probe));
  return end;
}

}  // namespace

// The order matters: cellFormats_ is set before the checks that use it, and IndexArrayMembers runs
// after IndexCells because arrayFormulas_ is filled by NoteFormula while the cells are indexed.
Worksheet::Worksheet(pugi::xml_document& xml, std::string part, std::u16string name, bool hidden,
                     std::size_t sharedStrings, std::size_t cellFormats, std::string_view rows)
    : root_(xml.document_element()), part_(std::move(part)), name_(std::move(name)),
      hidden_(hidden), view_(xml.document_element()), cellFormats_(cellFormats) {
  if (!Is(root_, "worksheet")) BadSheet(part_, "has no worksheet element");
  // A sheet with no sheetProtection element reads as unprotected.
  protectContents_ = BoolAttribute(Child(root_, "sheetProtection"), "sheet", false);
  CheckDimension();
  CheckColumnStyles();
  IndexCells(sharedStrings, rows);
  IndexArrayMembers();
  const pugi::xml_node links = Child(root_, "hyperlinks");
  for (pugi::xml_node link = Child(links, "hyperlink"); link; link = NextSibling(link, "hyperlink")) {
    hyperlinks_.push_back(link);
  }
}

// An absent dimension or an empty ref is accepted; any other ref must parse as an area inside the
// grid.
void Worksheet::CheckDimension() const {
  const pugi::xml_node dimension = Child(root_, "dimension");
  if (!dimension) return;
  const std::string_view ref = dimension.attribute("ref").value();
  if (!ref.empty() && !ParseArea(ref)) {
    BadSheet(part_, "states a dimension (\"" + std::string(ref) + "\") beyond the grid of " +
                        std::to_string(limits::kMaxRows) + " rows and " +
                        std::to_string(limits::kMaxColumns) + " columns");
  }
}

// The element is made in schema order when it is missing, and cellScope_ is reset to its
// namespace, so the row and cell names that follow resolve against it.
pugi::xml_node Worksheet::SheetData() {
  if (pugi::xml_node data = Child(root_, "sheetData")) return data;
  pugi::xml_node data = InsertElementInOrder(root_, "sheetData", kWorksheetOrder);
  cellScope_ = NamespaceScope(data);
  return data;
}

// With previous 4, a row with no r becomes 5 and gets r="5" written, so the DOM carries it from
// then on; r="4" is out of order, and r="0" or a non-number is outside the grid.
int Worksheet::RowNumber(pugi::xml_node row, int previous) {
  const int number = RowNumberOf(row, previous + 1);
  if (number < 1) {
    BadSheet(part_, "has a row number (\"" + std::string(row.attribute("r").value()) + "\") outside the grid");
  }
  if (number <= previous) BadSheet(part_, "has its rows out of order");
  if (!row.attribute("r")) row.append_attribute("r") = number;
  return number;
}

// An empty rows text means the rows are already in the DOM and are indexed where they stand;
// otherwise the text holds the content of sheetData, and its rows are added to the empty element
// as they are read.
void Worksheet::IndexCells(std::size_t sharedStrings, std::string_view rows) {
  const pugi::xml_node data = Child(root_, "sheetData");
  cellScope_ = NamespaceScope(data);
  int previous = 0;
  if (rows.empty()) {
    for (pugi::xml_node row = cellScope_.Child(data, "row"); row; row = cellScope_.NextSibling(row, "row")) {
      previous = RowNumber(row, previous);
      rows_.push_back(IndexRow(row, previous, sharedStrings, false));
    }
    return;
  }
  // The content declares no namespace, so that an unprefixed name in it is
  // in the namespace of an unprefixed sheetData: the text reader's names.
  const bool plainNames = std::strcmp(data.name(), "sheetData") == 0;
  // One scratch is reused for every row, so its buffers are not made again at each row.
  PlainRowsScratch scratch;
  for (std::size_t from = 0; from < rows.size();) {
    // A row that the plain reader reads but AdoptPlainRow refuses is not skipped: it is read again
    // below, through the parser, which then either indexes it or gives the exact error.
    if (plainNames && ReadPlainRow(rows, from, scratch.row) && AdoptPlainRow(scratch, data, previous, sharedStrings)) {
      from = scratch.row.end;
      continue;
    }
    // With prefixed names the plain reader cannot be used, and PieceEnd cuts the text at a row's
    // end, about kRowsPiece bytes on.
    const std::size_t end =
        plainNames ? ParsedPieceEnd(rows, from, scratch.row) : PieceEnd(rows, from, "</row>", kRowsPiece);
    // kRowDepth lets the fragment be parsed as if it still lay below worksheet and sheetData.
    const std::unique_ptr<pugi::xml_document> piece = ParseXmlFragment(rows.substr(from, end - from), kRowDepth);
    // A piece that does not parse ends the indexing with RowsUnreadable rather than with a Fail
    // message.
    if (!piece) throw RowsUnreadable{};
    IndexRowsOf(*piece, data, previous, sharedStrings);
    from = end;
  }
}

// Every node of the piece is copied into sheetData because the piece's DOM is dropped afterwards;
// nodes other than rows are copied as they are, in their place among the rows.
void Worksheet::IndexRowsOf(const pugi::xml_document& piece, pugi::xml_node data, int& previous,
                            std::size_t sharedStrings) {
  for (pugi::xml_node node = piece.first_child(); node; node = node.next_sibling()) {
    if (!cellScope_.Is(node, "row")) {
      data.append_copy(node);
      continue;
    }
    previous = RowNumber(node, previous);
    AdoptRow(IndexRow(node, previous, sharedStrings, true), data);
  }
}

// A row holding anything but cells that can all be compact is copied whole,
// and its index follows the copy.
void Worksheet::AdoptRow(IndexedRow row, pugi::xml_node data) {
  // A compact row needs only its own element and attributes; the cell nodes are cleared because
  // they point into the piece that is about to be freed. Otherwise the copy's children are walked
  // in step with the original's, and each indexed cell is moved to the node at the same place in
  // the copy.
  if (row.compact) {
    pugi::xml_node element = data.append_child(row.node.name());
    for (const pugi::xml_attribute& attribute : row.node.attributes()) element.append_copy(attribute);
    row.node = element;
    for (IndexedCell& cell : row.cells) cell.node = pugi::xml_node();
  } else {
    const pugi::xml_node copy = data.append_copy(row.node);
    std::size_t next = 0;
    for (pugi::xml_node from = row.node.first_child(), to = copy.first_child(); from && next < row.cells.size();
         from = from.next_sibling(), to = to.next_sibling()) {
      if (from == row.cells[next].node) row.cells[next++].node = to;
    }
    row.node = copy;
  }
  rows_.push_back(std::move(row));
}

// Returning false sends the row to the parser. compactValues_ is cut back on failure, so a refused
// row leaves none of its values behind.
bool Worksheet::AdoptPlainRow(PlainRowsScratch& scratch, pugi::xml_node data, int& previous,
                              std::size_t sharedStrings) {
  const std::optional<int> number = PlainRowNumber(scratch.row, previous);
  if (!number) return false;
  const std::size_t valuesBefore = compactValues_.size();
  if (!CheckPlainCells(scratch, *number, sharedStrings)) {
    compactValues_.resize(valuesBefore);
    return false;
  }
  // The element is made only once every check has passed, and it gets the row's attributes but no
  // cell children: the cells live in compact_.
  pugi::xml_node element = data.append_child("row");
  for (const PlainAttribute& attribute : scratch.row.attributes) {
    // The name is copied into scratch.text so that pugixml gets a NUL-terminated string.
    scratch.text.assign(attribute.name);
    element.append_attribute(scratch.text.c_str()).set_value(attribute.value.data(), attribute.value.size());
  }
  IndexedRow indexed{*number, element, {}, {}};
  indexed.cells.reserve(scratch.cells.size());
  indexed.signatures.Reserve(scratch.cells.size());
  for (const auto& [column, compact] : scratch.cells) {
    const SearchTexts::Slot slot = NewSlot();
    compact_[slot] = compact;
    // Appending at the end keeps the cells in order, since CheckPlainCells has made sure the
    // columns rise.
    indexed.InsertCell(indexed.cells.size(), IndexedCell{column, slot, {}});
  }
  // A row with no cells is not compact, since WriteCompactRow needs at least one cell.
  indexed.compact = !indexed.cells.empty();
  rows_.push_back(std::move(indexed));
  previous = *number;
  return true;
}

// Unlike the parser's path, this one needs an explicit r. Any doubt (missing r, out of order, a
// bad style) gives nothing, and the parser then implies the number or reports the error.
std::optional<int> Worksheet::PlainRowNumber(const PlainRow& row, int previous) const {
  const std::optional<std::string_view> r = AttributeOf(row.attributes, "r");
  if (!r) return std::nullopt;
  const int number = RowNumberOfText(*r);
  if (number < 1 || number <= previous) return std::nullopt;
  if (const std::optional<std::string_view> style = AttributeOf(row.attributes, "s")) {
    const std::optional<std::uint32_t> index = CanonicalNumber(*style);
    if (!index || *index >= cellFormats_) return std::nullopt;
  }
  return number;
}

// Each cell needs a plain reference in this row, inside the grid, and a column after the one
// before. Its text must be readable, it must have a compact form, and its style and shared string
// index must exist. The first cell that fails refuses the whole row.
bool Worksheet::CheckPlainCells(PlainRowsScratch& scratch, int number, std::size_t sharedStrings) {
  scratch.cells.clear();
  int previous = 0;
  for (const PlainCell& cell : scratch.row.cells) {
    const std::optional<CellPos> pos = ParsePlainCellPos(cell.reference);
    if (!pos || pos->row != number || !InGrid(*pos) || pos->column <= previous) return false;
    const std::optional<std::string_view> text = PlainText(cell, scratch.text);
    if (!text) return false;
    CompactCellTexts texts = cell.texts;
    texts.text = *text;
    // CompactCellOf may append to compactValues_; on a later failure AdoptPlainRow cuts those
    // values off again.
    std::optional<CompactCell> compact = CompactCellOf(texts, compactValues_);
    if (!compact || (compact->style != CompactCell::kNoStyle && compact->style >= cellFormats_)) return false;
    if (const std::uint32_t* index = CompactSharedString(*compact); index && *index >= sharedStrings) return false;
    scratch.cells.emplace_back(pos->column, *compact);
    previous = pos->column;
  }
  return true;
}

// compact_ grows by one for each slot made and is indexed by slot, so each slot names both its
// compact cell and its search texts.
SearchTexts::Slot Worksheet::NewSlot() {
  compact_.emplace_back();
  return searchTexts_.AddSlot();
}

// A format index past the workbook's cell formats reads as the first one
// until a format is appended there, and then as that one: a cell would
// change its look when another cell is formatted.  Excel calls such a file
// damaged; it is refused at open.
template <typename Holder>
void Worksheet::CheckStyleIndex(const pugi::xml_attribute& style, const Holder& holder) const {
  // as_uint(0) reads a non-numeric style as 0, which passes; the holder builds its text only when
  // the check fails.
  if (style && style.as_uint(0) >= cellFormats_) {
    BadSheet(part_, "gives " + holder() + " a cell format that does not exist (" + style.value() + ")");
  }
}

void Worksheet::CheckColumnStyles() const {
  const pugi::xml_node columns = Child(root_, "cols");
  for (pugi::xml_node col = Child(columns, "col"); col; col = NextSibling(col, "col")) {
    CheckStyleIndex(col.attribute("style"), [&] { return "the columns from " + std::string(col.attribute("min").value()); });
  }
}

// A shared string index beyond the table would make every later read of
// the cell fail; the file is refused at once instead.
void Worksheet::CheckStringIndex(CellPos pos, const pugi::xml_node& value, std::size_t sharedStrings) const {
  // as_ullong(~0ull) makes a non-numeric index as large as it can be, so it fails; a cell with no
  // v element passes.
  if (value && value.text().as_ullong(~0ull) >= sharedStrings) {
    Fail("The file is not a valid workbook: the cell " + CellPosText(pos) + " of \"" + part_ +
         "\" refers to a shared string that does not exist");
  }
}

// The reference is tried in the plain form first and then by ParseCellPos; plainReference records
// which one read it. A cell with no r takes the column after the previous one and gets r written.
Worksheet::IndexedRow Worksheet::IndexRow(pugi::xml_node row, int number, std::size_t sharedStrings,
                                          bool compactable) {
  IndexedRow indexed{number, row, {}, {}};
  CheckStyleIndex(row.attribute("s"), [&] { return "the row " + std::to_string(number); });
  // The row's vectors are made to measure: grown cell by cell they would
  // hold up to half as much again, a large part of a big sheet's index.
  const auto children = static_cast<std::size_t>(std::distance(row.begin(), row.end()));
  indexed.cells.reserve(children);
  indexed.signatures.Reserve(children);
  const std::size_t valuesBefore = compactValues_.size();
  const bool triedCompact = compactable;
  int previous = 0;
  for (pugi::xml_node cell = cellScope_.Child(row, "c"); cell; cell = cellScope_.NextSibling(cell, "c")) {
    CellPos pos{number, previous + 1};
    CellElementParts parts = ReadCellElement(cell, cellScope_);
    if (const pugi::xml_attribute& r = parts.r) {
      std::optional<CellPos> parsed = ParsePlainCellPos(r.value());
      parts.plainReference = parsed.has_value();
      if (!parsed) parsed = ParseCellPos(r.value());
      if (!parsed) BadSheet(part_, "has a cell reference (\"" + std::string(r.value()) + "\") outside the grid");
      if (parsed->row != number) BadSheet(part_, "has the cell " + std::string(r.value()) + " in another row");
      pos = *parsed;
    } else {
      parts.r = cell.append_attribute("r");
      parts.r.set_value(CellPosText(pos).c_str());
      parts.plainReference = true;
    }
    if (!InGrid(pos)) BadSheet(part_, "has a cell outside the grid");
    if (pos.column <= previous) BadSheet(part_, "has its cells out of order in row " + std::to_string(number));
    if (parts.f) NoteFormula(pos, parts.f);
    const std::string_view type = parts.t.value();
    if (type == "s") CheckStringIndex(pos, parts.v, sharedStrings);
    CheckStyleIndex(parts.s, [&] { return "the cell " + CellPosText(pos); });
    const SearchTexts::Slot slot = NewSlot();
    indexed.InsertCell(indexed.cells.size(), IndexedCell{pos.column, slot, cell});
    std::optional<CompactCell> compact;
    // Compacting stops at the first cell that has no compact form; the entries made for the cells
    // before it are cleared by DropCompactCells.
    if (compactable) {
      compact = CompactCellOf(parts, compactValues_);
      if (compact) compact_[slot] = *compact;
      compactable = compact.has_value();
    }
    // A cell held compactly has at most an inline string of one text, which
    // the check passes.
    if (type == "inlineStr" && !compact) {
      CheckStringItem(parts.is, cellScope_,
                      [&] { return "the cell " + CellPosText(pos) + " of \"" + part_ + "\""; });
    }
    previous = pos.column;
  }
  // A row with three c elements and one other child has four children, so it is not compact and
  // keeps all its elements.
  indexed.compact = compactable && !indexed.cells.empty() && indexed.cells.size() == children;
  if (triedCompact && !indexed.compact) DropCompactCells(indexed, valuesBefore);
  return indexed;
}

// Clears the row's compact entries and drops every value appended since valuesBefore.
void Worksheet::DropCompactCells(const IndexedRow& row, std::size_t valuesBefore) {
  for (const IndexedCell& cell : row.cells) compact_[cell.slot] = CompactCell{};
  compactValues_.resize(valuesBefore);
}

// Shared formulas are grouped by si, and a missing si falls into group -1. Only the member that
// carries ref is the master, whose text is kept for the group. An array or data table formula over
// a single cell is not recorded.
void Worksheet::NoteFormula(CellPos pos, const pugi::xml_node& formula) {
  hasFormulas_ = true;
  const std::string_view type = formula.attribute("t").value();
  if (type == "shared") {
    const int group = formula.attribute("si").as_int(-1);
    SharedFormula& shared = sharedFormulas_[group];
    shared.members.push_back(pos);
    if (formula.attribute("ref")) {
      shared.master = pos;
      shared.formula = win::Utf8ToUtf16(formula.child_value());
    }
  } else if (type == "array" || type == "dataTable") {
    const auto area = ParseArea(formula.attribute("ref").value());
    if (area && !area->IsSingleCell()) arrayFormulas_[pos] = ArrayFormula{*area, pos};
  }
}

// Only the cells present in the index are visited, in row order and then column order.
template <typename Visit>
void Worksheet::ForEachCellIn(const CellArea& area, Visit visit) const {
  for (auto row = LowerBound(rows_, area.first.row, [](const IndexedRow& r) { return r.row; });
       row != rows_.end() && row->row <= area.last.row; ++row) {
    for (auto cell = LowerBound(row->cells, area.first.column, [](const IndexedCell& c) { return c.column; });
         cell != row->cells.end() && cell->column <= area.last.column; ++cell) {
      visit(CellPos{row->row, cell->column});
    }
  }
}

// Excel never lets array formulas overlap; a file in which they do is
// refused rather than guessed at.
void Worksheet::IndexArrayMembers() {
  // The master's own cell is recorded too, so every indexed cell of an area, the master included,
  // maps to its master.
  for (const auto& [master, array] : arrayFormulas_) {
    ForEachCellIn(array.area, [&](CellPos pos) {
      if (!arrayMembers_.emplace(pos, master).second) BadSheet(part_, "has array formulas that overlap");
    });
  }
}

// signatures is kept in step with cells, place for place.
void Worksheet::IndexedRow::InsertCell(std::size_t at, const IndexedCell& cell) {
  const auto offset = static_cast<std::ptrdiff_t>(at);
  cells.insert(cells.begin() + offset, cell);
  signatures.Insert(at);
}

// Besides the last place looked up, the place a row or cell has when the
// rows, or the cells of a row, follow each other without a gap, as most
// sheets have them, is tried before a search.
std::optional<Worksheet::IndexedCellRef> Worksheet::IndexedCellAt(CellPos pos) const {
  // When the hint misses, the row's place is guessed as if the rows had no gaps. With rows 1 to
  // 100, row 37 is guessed at place 36. A row below the first wraps to a huge unsigned value,
  // which fails the size test and leads to the binary search.
  if (!(rowHint_ < rows_.size() && rows_[rowHint_].row == pos.row) && !rows_.empty()) {
    rowHint_ = static_cast<std::size_t>(pos.row) - static_cast<std::size_t>(rows_.front().row);
  }
  auto row = rowHint_ < rows_.size() && rows_[rowHint_].row == pos.row
                 ? rows_.begin() + static_cast<std::ptrdiff_t>(rowHint_)
                 : LowerBound(rows_, pos.row, [](const IndexedRow& r) { return r.row; });
  if (row == rows_.end() || row->row != pos.row) return std::nullopt;
  rowHint_ = static_cast<std::size_t>(row - rows_.begin());
  const std::vector<IndexedCell>& cells = row->cells;
  // cellHint_ is shared by all rows, so it is trusted only when the cell at that place has the
  // column asked for.
  if (cellHint_ < cells.size() && cells[cellHint_].column == pos.column) return IndexedCellRef{&*row, cellHint_};
  if (!cells.empty()) {
    const std::size_t gapless = static_cast<std::size_t>(pos.column) - static_cast<std::size_t>(cells.front().column);
    if (gapless < cells.size() && cells[gapless].column == pos.column) {
      cellHint_ = gapless;
      return IndexedCellRef{&*row, cellHint_};
    }
  }
  const auto cell = LowerBound(cells, pos.column, [](const IndexedCell& c) { return c.column; });
  if (cell == cells.end() || cell->column != pos.column) return std::nullopt;
  cellHint_ = static_cast<std::size_t>(cell - cells.begin());
  return IndexedCellRef{&*row, cellHint_};
}

// A compact row's cells have null nodes, so for them this also gives a null node.
pugi::xml_node Worksheet::FindCell(CellPos pos) const {
  const auto cell = IndexedCellAt(pos);
  return cell ? cell->row->cells[cell->cell].node : pugi::xml_node{};
}

// Only the cells of compact rows have a slot in use here.
std::optional<SearchTexts::Slot> Worksheet::CompactSlotAt(CellPos pos) const {
  const auto cell = IndexedCellAt(pos);
  if (!cell || !cell->row->compact) return std::nullopt;
  return cell->row->cells[cell->cell].slot;
}

// Builds the compact cell's element under the given parent and leaves the row compact.
pugi::xml_node Worksheet::CopyCompactCell(CellPos pos, pugi::xml_node parent) const {
  const auto cell = IndexedCellAt(pos);
  if (!cell || !cell->row->compact) return {};
  return AppendCellElement(parent, pos, compact_[cell->row->cells[cell->cell].slot], compactValues_);
}

// Does nothing for a cell that is not compact; the cell's search caches are dropped before the
// change.
void Worksheet::ChangeCompactCell(CellPos pos, const std::function<void(CompactCell&, std::string&)>& change) {
  const auto cell = IndexedCellAt(pos);
  if (!cell || !cell->row->compact) return;
  ForgetSearchTexts(pos, cell);
  change(compact_[cell->row->cells[cell->cell].slot], compactValues_);
}

// compactValues_ is not cut back here, since the values of other rows may lie after this row's.
void Worksheet::ExpandRow(IndexedRow& row) {
  if (!row.compact) return;
  for (IndexedCell& cell : row.cells) {
    cell.node = AppendCellElement(row.node, CellPos{row.row, cell.column}, compact_[cell.slot], compactValues_);
    compact_[cell.slot] = CompactCell{};
  }
  row.compact = false;
}

// As pugixml prints the row with the elements of its cells, without making
// them: the row holds at least one cell, and its start tag its attributes.
void Worksheet::WriteCompactRow(const IndexedRow& row, std::string& text) const {
  text += '<';
  text += row.node.name();
  for (const pugi::xml_attribute& attribute : row.node.attributes()) {
    text += ' ';
    text += attribute.name();
    text += "=\"";
    AppendPrintedAttributeValue(text, attribute.value());
    text += '"';
  }
  text += '>';
  for (const IndexedCell& cell : row.cells) AppendCellText(text, CellPos{row.row, cell.column}, compact_[cell.slot], compactValues_);
  text += "</";
  text += row.node.name();
  text += '>';
}

// One write for each row: the deflater changes its level at the write that
// takes a part past a size, so where the writes fall decides the saved
// bytes.  The rows' texts are made in one reused string.
void Worksheet::WriteRows(pugi::xml_writer& out) const {
  std::string text;
  std::size_t next = 0;
  // The children of sheetData and rows_ are walked together: both are in row order, and a child
  // that is not the next indexed row, such as a copied non-row node, is printed as it is.
  for (pugi::xml_node child = Child(root_, "sheetData").first_child(); child; child = child.next_sibling()) {
    if (next < rows_.size() && rows_[next].node == child) {
      const IndexedRow& row = rows_[next++];
      if (row.compact) {
        text.clear();
        WriteCompactRow(row, text);
        out.write(text.data(), text.size());
        continue;
      }
    }
    PrintXml(child, out);
  }
}

// Looks the cell up first; a position with no indexed cell still drops its memo and is queued for
// the trigram indexes.
void Worksheet::ForgetSearchTexts(CellPos pos) { ForgetSearchTexts(pos, IndexedCellAt(pos)); }

void Worksheet::ForgetSearchTexts(CellPos pos, const std::optional<IndexedCellRef>& cell) {
  if (cell) {
    cell->row->signatures.Forget(cell->cell);
    // The row's place comes from its distance from the start of rows_.
    rowUnions_.Forget(static_cast<std::size_t>(cell->row - rows_.data()));
    const SearchTexts::Slot slot = cell->row->cells[cell->cell].slot;
    searchTexts_.Forget(slot);
    if (slot < textIsBytes_.size()) textIsBytes_[slot] = 0;
  }
  searchMemo_.Forget(pos);
  for (std::size_t kind = 0; kind < trigrams_.size(); ++kind) {
    // Only kinds whose trigram index is built record the position as stale.
    if (trigrams_[kind]) trigramsStale_[kind].push_back(pos);
  }
}

// The row is put in its sorted place in both the DOM and the index, with a name in the namespace
// prefix of sheetData. Inserting into rows_ moves the rows after it, so references and places held
// from before are no longer valid.
Worksheet::IndexedRow& Worksheet::RequireRow(int number) {
  const auto at = LowerBound(rows_, number, [](const IndexedRow& r) { return r.row; });
  if (at != rows_.end() && at->row == number) return *at;
  pugi::xml_node data = SheetData();
  const std::string name = NameWithPrefixOf(data, "row");
  pugi::xml_node node = at == rows_.end() ? data.append_child(name.c_str())
                                          : data.insert_child_before(name.c_str(), at->node);
  node.append_attribute("r") = number;
  rowUnions_.InsertRow(static_cast<std::size_t>(at - rows_.begin()));
  return *rows_.insert(at, IndexedRow{number, node, {}, {}});
}

// Excel gives a new cell the format of its row, when the row has one, else
// that of its column.
std::optional<std::string> Worksheet::StyleForNewCell(const IndexedRow& row, int column) const {
  if (BoolAttribute(row.node, "customFormat", false) && row.node.attribute("s")) {
    return row.node.attribute("s").value();
  }
  const pugi::xml_node columns = Child(root_, "cols");
  for (pugi::xml_node col = Child(columns, "col"); col; col = NextSibling(col, "col")) {
    if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int()) {
      if (const pugi::xml_attribute style = col.attribute("style")) return style.value();
      break;
    }
  }
  return std::nullopt;
}

// A compact row is expanded first, since its cells have no elements to insert the new one beside.
pugi::xml_node Worksheet::RequireCell(CellPos pos) {
  if (!InGrid(pos)) Fail("The cell is outside the worksheet's grid");
  IndexedRow& row = RequireRow(pos.row);
  ExpandRow(row);
  const auto at = LowerBound(row.cells, pos.column, [](const IndexedCell& c) { return c.column; });
  if (at != row.cells.end() && at->column == pos.column) return at->node;

  const std::string name = NameWithPrefixOf(row.node, "c");
  pugi::xml_node node;
  if (at != row.cells.end()) {
    node = row.node.insert_child_before(name.c_str(), at->node);
  } else if (!row.cells.empty()) {
    node = row.node.insert_child_after(name.c_str(), row.cells.back().node);
  } else {
    // With no cells yet, the new cell goes before any other child of the row.
    node = row.node.prepend_child(name.c_str());
  }
  node.append_attribute("r") = CellPosText(pos).c_str();
  // The row's stated span of columns, an optional hint, may no longer hold.
  row.node.remove_attribute("spans");
  if (const auto style = StyleForNewCell(row, pos.column)) {
    node.append_attribute("s") = style->c_str();
  }
  row.InsertCell(static_cast<std::size_t>(at - row.cells.begin()), IndexedCell{pos.column, NewSlot(), node});
  rowUnions_.Forget(static_cast<std::size_t>(&row - rows_.data()));
  cellsAdded_ = true;
  searchMemo_.Forget(pos);
  // IndexArrayMembers saw only the cells present at load, so a new cell inside an array formula's
  // area joins that formula here.
  if (const ArrayFormula* array = ArrayFormulaCovering(pos)) arrayMembers_.emplace(pos, array->master);
  return node;
}

// Only v, f and is in the cells' namespace count as content; attributes alone do not.
bool Worksheet::HasContent(const pugi::xml_node& cell) const {
  for (pugi::xml_node child = cell.first_child(); child; child = child.next_sibling()) {
    if (cellScope_.Is(child, "v") || cellScope_.Is(child, "f") || cellScope_.Is(child, "is")) return true;
  }
  return false;
}

// Making the index costs about what kSearchesPerTextUnit searches of every
// cell cost for each unit of the sheet's average text (one sequence is
// listed per unit, where a search tests most cells by their signatures
// alone).  Waiting until the searches made so far have cost as much as the
// index never costs a table more than twice the cheaper of the two ways.
// The texts are weighed once the sheet has seen kSearchesBeforeIndex
// searches, by which time the first of them has made or signed them all
// (a text signed and later made for a search weighs twice, which the
// weighing can bear: it tells a table of hundreds of rows from one of
// thousands).
std::size_t Worksheet::SearchesBeforeIndex(SearchTexts::Kind kind) {
  if (searchesBegun_ < kSearchesBeforeIndex) return kSearchesBeforeIndex;
  std::optional<std::size_t>& searches = searchesBeforeIndex_[static_cast<std::size_t>(kind)];
  if (!searches) {
    std::size_t cells = 0;
    for (const IndexedRow& row : rows_) cells += row.cells.size();
    const std::size_t units = searchTexts_.UnitsKept(kind) + unitsSigned_[static_cast<std::size_t>(kind)];
    const std::size_t averageUnits = units / std::max<std::size_t>(cells, 1);
    searches = std::max(kSearchesBeforeIndex, kSearchesPerTextUnit * averageUnits);
  }
  return *searches;
}

// The place of the first indexed cell at or after pos; when its row is missing, it is the start of
// the next row in the index.
Worksheet::IndexPlace Worksheet::PlaceFrom(CellPos pos) const {
  const std::size_t r = static_cast<std::size_t>(
      LowerBound(rows_, pos.row, [](const IndexedRow& row) { return row.row; }) - rows_.begin());
  if (r == rows_.size() || rows_[r].row != pos.row) return {r, 0};
  const auto& cells = rows_[r].cells;
  const auto at = LowerBound(cells, pos.column, [](const IndexedCell& cell) { return cell.column; });
  return {r, static_cast<std::size_t>(at - cells.begin())};
}

// Steps over rows whose cells are used up; nothing is returned past the last row.
std::optional<CellPos> Worksheet::PositionAt(IndexPlace& place) const {
  while (place.row < rows_.size() && place.cell >= rows_[place.row].cells.size()) place = {place.row + 1, 0};
  if (place.row >= rows_.size()) return std::nullopt;
  return CellPos{rows_[place.row].row, rows_[place.row].cells[place.cell].column};
}

// Gives null when the cell's formula is not shared, its group is unknown, or the group has no
// formula text because no master was read.
const Worksheet::SharedFormula* Worksheet::SharedFormulaOf(const pugi::xml_node& cell) const {
  const pugi::xml_node formula = cellScope_.Child(cell, "f");
  if (std::string_view(formula.attribute("t").value()) != "shared") return nullptr;
  const auto found = sharedFormulas_.find(formula.attribute("si").as_int(-1));
  if (found == sharedFormulas_.end() || found->second.formula.empty()) return nullptr;
  return &found->second;
}

// Turns each member of the group into a formula of its own. A member at B5 of a group whose master
// is B2 has the master's formula shifted by 3 rows and 0 columns; the '=' is added for the shift
// and taken off again, since the f element holds the formula without it.
void Worksheet::ExpandSharedFormula(const pugi::xml_node& cell) {
  const pugi::xml_node formula = cellScope_.Child(cell, "f");
  if (std::string_view(formula.attribute("t").value()) != "shared") return;
  const auto group = sharedFormulas_.find(formula.attribute("si").as_int(-1));
  if (group == sharedFormulas_.end()) return;
  const SharedFormula& shared = group->second;
  // Every cell gets a copy of the formula: a group no real sheet has (a
  // long formula over millions of cells) would take the process's time.
  if (shared.members.size() * std::max<std::size_t>(shared.formula.size(), 1) > kMaxExpandedFormulaText) {
    Fail("The shared formula of " + CellPosText(shared.master) +
         " is too large to give each of its cells a formula of its own");
  }
  for (const CellPos& member : shared.members) {
    ForgetSearchTexts(member);
    pugi::xml_node memberFormula = cellScope_.Child(FindCell(member), "f");
    // A group with no master text keeps each member's own text and loses only the shared
    // attributes.
    if (!shared.formula.empty()) {
      const std::u16string own =
          ShiftA1Formula(u"=" + shared.formula, member.row - shared.master.row,
                         member.column - shared.master.column);
      const std::u16string_view body = std::u16string_view(own).substr(own.starts_with(u'=') ? 1 : 0);
      memberFormula.text().set(win::Utf16ToUtf8(body).c_str());
    }
    for (const char* name : {"t", "si", "ref"}) memberFormula.remove_attribute(name);
  }
  sharedFormulas_.erase(group);
  contentChanged_ = true;
}

// rewrite gives nothing for a formula it leaves alone. Cells whose f element is empty, such as
// members of a shared group other than its master, are skipped. When the master is rewritten, the
// group's formula follows it, and every member's caches are dropped, since their formulas come
// from it.
bool Worksheet::RewriteFormulas(const FormulaRewrite& rewrite) {
  bool changed = false;
  for (const IndexedRow& row : rows_) {
    for (const IndexedCell& cell : row.cells) {
      pugi::xml_node formula = cellScope_.Child(cell.node, "f");
      if (!formula || *formula.child_value() == '\0') continue;
      const CellPos pos{row.row, cell.column};
      const std::optional<std::u16string> rewritten = rewrite(pos, win::Utf8ToUtf16(formula.child_value()));
      if (!rewritten) continue;
      formula.text().set(win::Utf16ToUtf8(*rewritten).c_str());
      changed = true;
      ForgetSearchTexts(pos);
      if (std::string_view(formula.attribute("t").value()) != "shared") continue;
      const auto group = sharedFormulas_.find(formula.attribute("si").as_int(-1));
      if (group == sharedFormulas_.end() || group->second.master != pos) continue;
      group->second.formula = *rewritten;
      for (const CellPos& member : group->second.members) ForgetSearchTexts(member);
    }
  }
  contentChanged_ = contentChanged_ || changed;
  return changed;
}

// Formula cells of type str lose their stored text result and their t, leaving just the formula.
void Worksheet::DropTextResults() {
  for (const IndexedRow& row : rows_) {
    for (const IndexedCell& cell : row.cells) {
      pugi::xml_node node = cell.node;
      if (!cellScope_.Child(node, "f") || std::string_view(node.attribute("t").value()) != "str") continue;
      node.remove_child(cellScope_.Child(node, "v"));
      node.remove_attribute("t");
      ForgetSearchTexts(CellPos{row.row, cell.column});
      contentChanged_ = true;
    }
  }
}

// Uses the membership index, so only cells recorded by IndexArrayMembers or RequireCell are found.
const Worksheet::ArrayFormula* Worksheet::ArrayFormulaAt(CellPos pos) const {
  const auto member = arrayMembers_.find(pos);
  return member == arrayMembers_.end() ? nullptr : &arrayFormulas_.at(member->second);
}

// A linear scan over the areas, which also finds positions that have no cell yet.
const Worksheet::ArrayFormula* Worksheet::ArrayFormulaCovering(CellPos pos) const {
  for (const auto& [master, array] : arrayFormulas_) {
    if (array.area.Contains(pos)) return &array;
  }
  return nullptr;
}

// Counts the hyperlink elements whose relationship id equals the given id.
std::size_t Worksheet::HyperlinksUsingRelationship(std::string_view id) const {
  return static_cast<std::size_t>(std::count_if(hyperlinks_.begin(), hyperlinks_.end(),
                                                [&](const pugi::xml_node& link) {
                                                  return RelationshipIdAttribute(link).value() == id;
                                                }));
}

// Changes only links that already have a display attribute and whose area begins at pos; each such
// link is changed, and no text removes the attribute.
void Worksheet::SetHyperlinkDisplay(CellPos pos, const std::optional<std::u16string>& text) {
  for (pugi::xml_node link : hyperlinks_) {
    pugi::xml_attribute display = link.attribute("display");
    if (!display) continue;
    const std::string_view ref = link.attribute("ref").value();
    const auto area = ParseArea(ref);
    if (!area || area->first != pos) continue;
    if (text) {
      display.set_value(win::Utf16ToUtf8(*text).c_str());
    } else {
      link.remove_attribute(display);
    }
  }
}

// The view is written back at every save, but the dimension is rewritten only once cells have been
// added. Its area runs from the first row with cells to the last, across the smallest and largest
// columns: rows 2 (B to D) and 5 (A to C) give A2:D5.
void Worksheet::PrepareSave() {
  view_.WriteBack();
  if (!cellsAdded_) return;
  std::optional<CellArea> used;
  for (const IndexedRow& row : rows_) {
    if (row.cells.empty()) continue;
    if (!used) used = CellArea{{row.row, row.cells.front().column}, {row.row, row.cells.back().column}};
    used->first.column = std::min(used->first.column, row.cells.front().column);
    used->last.column = std::max(used->last.column, row.cells.back().column);
    used->last.row = row.row;
  }
  if (!used) return;
  pugi::xml_node dimension = RequireChildInOrder(root_, "dimension", kWorksheetOrder);
  pugi::xml_attribute ref = dimension.attribute("ref");
  if (!ref) ref = dimension.append_attribute("ref");
  ref.set_value(AreaText(*used).c_str());
}

}  // namespace sheet
