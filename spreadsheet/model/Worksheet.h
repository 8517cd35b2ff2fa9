// One worksheet: its part's DOM, edited in place, and an index of its cells
// in row order that the lookups and the search walk instead of the DOM.
// The index holds every cell; a cell "has content" when it holds a value, a
// formula or an inline string.  A large sheet is read row by row from its
// text, and the rows whose cells are all plain (see CompactCell.h) keep
// their cells compactly, without elements, until something needs the
// elements of the row.  The texts the search compares are kept from one
// search to the next (SearchTexts).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "CellRange.h"
#include "CompactCell.h"
#include "PlainRowText.h"
#include "RowSignatures.h"
#include "RowUnions.h"
#include "SearchMemo.h"
#include "SearchTexts.h"
#include "TrigramIndex.h"
#include "SheetView.h"
#include "package/NamespaceScope.h"
#include "text/UnitSignature.h"

namespace sheet {

class Worksheet {
 public:
  struct SharedFormula {
    CellPos master;
    std::u16string formula;  // A1 style, without "="
    std::vector<CellPos> members;
  };
  struct ArrayFormula {
    CellArea area;
    CellPos master;
  };

  // What the constructor raises when a piece of `rows` is no well-formed
  // XML: the part is then read whole, which says why.
  struct RowsUnreadable {};

  // Raises an automation error for cells outside the grid, rows or cells
  // out of order, dimensions beyond the grid, and shared string indexes
  // beyond the table's `sharedStrings` entries, and cell, row and column
  // formats beyond the workbook's `cellFormats`.  `rows`, when given, is
  // the text of the rows, cut out of the part whose rest `xml` holds
  // (XmlSplit.h), which then writes its rows through WriteRows.
  Worksheet(pugi::xml_document& xml, std::string part, std::u16string name, bool hidden,
            std::size_t sharedStrings, std::size_t cellFormats, std::string_view rows = {});

  const std::string& Part() const { return part_; }
  const std::u16string& Name() const { return name_; }
  bool Hidden() const { return hidden_; }
  bool ProtectContents() const { return protectContents_; }

  // The cell's element; none for a cell held compactly.
  pugi::xml_node FindCell(CellPos pos) const;
  // The cell's element, created (with the style its row or column gives new
  // cells) when it is missing, and made when it is held compactly.
  pugi::xml_node RequireCell(CellPos pos);
  bool HasContent(const pugi::xml_node& cell) const;
  bool HoldsCompactly(CellPos pos) const { return CompactSlotAt(pos).has_value(); }
  // The slot of the cell when it is held compactly, which stays the cell's:
  // a reader that looks at a cell many times looks it up once.  The cell
  // and the text of its value there (see CompactCell.h) are valid until the
  // sheet's cells change.
  std::optional<SearchTexts::Slot> CompactSlotAt(CellPos pos) const;
  const CompactCell* CompactCellOfSlot(SearchTexts::Slot slot) const {
    return compact_[slot].HoldsCompactly() ? &compact_[slot] : nullptr;
  }
  std::string_view CompactText(const CompactCell& cell) const {
    return std::string_view(compactValues_).substr(cell.value, cell.length);
  }
  // A copy of the element of a cell held compactly, appended to `parent`,
  // for reading.
  pugi::xml_node CopyCompactCell(CellPos pos, pugi::xml_node parent) const;
  // Changes the value of a cell held compactly, with the sheet's value
  // texts (see the writes of CompactCell.h), and forgets its search texts
  // (ForgetSearchTexts) on the same lookup.
  void ChangeCompactCell(CellPos pos, const std::function<void(CompactCell&, std::string&)>& change);
  // The shared string index of every compactly held cell that refers to
  // one, for the renumbering of the table.
  template <typename Visit>
  void ForEachCompactSharedString(Visit visit) {
    for (const IndexedRow& row : rows_) {
      if (!row.compact) continue;
      for (const IndexedCell& cell : row.cells) {
        if (std::uint32_t* index = CompactSharedString(compact_[cell.slot])) visit(*index);
      }
    }
  }
  // The children of the sheetData element as the part holds them: rows of
  // elements as they are, compact rows as elements made for the write.
  void WriteRows(pugi::xml_writer& out) const;
  // The namespaces of the sheet's rows and cells (its sheetData).
  const NamespaceScope& Scope() const { return cellScope_; }

  // The first cell with content, in row order from the one after `after`
  // and wrapping to the top, whose text of the search's kind `matches` (a
  // predicate on a u16string_view); `after` itself comes last.  Texts
  // without every bit of `signature` (see UnitSignature.h) are passed over,
  // and so are the cells that an earlier call of the same search found not
  // to match (SearchMemo).  `textOf` (CellPos, node, slot, u16string&)
  // appends the text of a cell to the string when none is kept from an
  // earlier search; a cell without a node is held compactly in that slot.
  // `signatureOf` (CellPos, node, slot) gives a cell's signature, and the
  // length of its text, when it has them without the text (an optional
  // SignedText): a cell it turns down is passed over without its text being
  // made or kept, as most cells are.  When one of
  // `upperRuns`, the pattern's literal runs in upper case, is long enough,
  // only the cells the sheet's TrigramIndex lists for them are read, once
  // the sheet has seen as many searches as making the index costs
  // (SearchesBeforeIndex): a table of a few rows never makes up for it.
  template <typename TextOf, typename SignatureOf, typename Matches>
  std::optional<CellPos> FindFrom(CellPos after, const SearchMemo::Identity& search, const TextOf& textOf,
                                  const SignatureOf& signatureOf, std::uint64_t signature,
                                  const std::vector<std::u16string>& upperRuns, const Matches& matches);
  // The cell's content or format changed: the search makes its texts again
  // and tests the cell again.
  void ForgetSearchTexts(CellPos pos);
  template <typename Visit>
  void ForEachCell(Visit visit) const {
    for (const IndexedRow& row : rows_) {
      for (const IndexedCell& cell : row.cells) visit(CellPos{row.row, cell.column}, cell.node);
    }
  }

  const SharedFormula* SharedFormulaOf(const pugi::xml_node& cell) const;
  // Gives every cell of the group its own formula.
  void ExpandSharedFormula(const pugi::xml_node& cell);
  // Each formula of the sheet as written (a cell's own, a shared group's
  // and an array's in their first cell; A1 style, without "="), with its
  // cell; the answer, when there is one, replaces it.  Answers whether any
  // changed.
  using FormulaRewrite = std::function<std::optional<std::u16string>(CellPos, std::u16string_view)>;
  bool RewriteFormulas(const FormulaRewrite& rewrite);
  // Drops the results of formulas that are text, kept from the last
  // calculation: once cells changed they may repeat texts that are gone
  // (the application that opens the file calculates them again).
  void DropTextResults();
  // The array formula (of more than one cell) the cell is part of.
  const ArrayFormula* ArrayFormulaAt(CellPos pos) const;
  // The same for a place that holds no cell yet (a search of every array).
  const ArrayFormula* ArrayFormulaCovering(CellPos pos) const;
  bool HasFormulas() const { return hasFormulas_; }

  SheetView& View() { return view_; }
  const SheetView& View() const { return view_; }

  std::size_t HyperlinkCount() const { return hyperlinks_.size(); }
  pugi::xml_node Hyperlink(std::size_t index) const { return hyperlinks_.at(index); }
  std::size_t HyperlinksUsingRelationship(std::string_view id) const;
  // A hyperlink may keep the text its cell shows ("display"); after the
  // cell changed it shows `text`, or (nothing) what no one knows until the
  // cell's formula is calculated.
  void SetHyperlinkDisplay(CellPos pos, const std::optional<std::u16string>& text);

  void MarkContentChanged() { contentChanged_ = true; }
  bool ContentChanged() const { return contentChanged_; }
  // The part must be written: its content or its view changed.
  bool NeedsWrite() const { return contentChanged_ || view_.Changed(); }
  // Brings the stated dimension and view up to date before the part is
  // written.
  void PrepareSave();

 private:
  static constexpr std::size_t kSearchesBeforeIndex = 64;
  static constexpr std::size_t kSearchesPerTextUnit = 8;
  struct IndexedCell {
    int column;
    SearchTexts::Slot slot;
    pugi::xml_node node;
  };
  struct IndexedRow {
    int row;
    pugi::xml_node node;
    std::vector<IndexedCell> cells;
    // The signatures of the cells' search texts, on which the search
    // passes over most cells without reaching for their texts; kept apart
    // from the cells so that it reads them one after the other.  What the
    // search learnt, not part of the cell.
    mutable RowSignatures signatures;
    // Its cells are held compactly; its element holds none of them.
    bool compact = false;

    void InsertCell(std::size_t at, const IndexedCell& cell);
  };
  // A cell's place in the index.
  struct IndexedCellRef {
    const IndexedRow* row;
    std::size_t cell;
  };

  // A place in the index: a row's position and a cell's position in it.
  struct IndexPlace {
    std::size_t row;
    std::size_t cell;
  };

  void CheckDimension() const;
  std::optional<IndexedCellRef> IndexedCellAt(CellPos pos) const;
  void ForgetSearchTexts(CellPos pos, const std::optional<IndexedCellRef>& cell);
  // Where the cells at `pos` and after it begin.
  IndexPlace PlaceFrom(CellPos pos) const;
  // The place moved past the ends of rows to a cell; its position, or
  // nothing at the end of the index.
  std::optional<CellPos> PositionAt(IndexPlace& place) const;
  static bool Before(IndexPlace a, IndexPlace b) { return a.row < b.row || (a.row == b.row && a.cell < b.cell); }
  // The first cell from `from` up to `to` (not included) whose signature of
  // `kind` may hold `need` and that `matches`, passing over the memo's runs.
  template <typename Matches>
  std::optional<CellPos> FindBetween(IndexPlace from, IndexPlace to, std::size_t kind, std::uint64_t need,
                                     const Matches& matches) const;
  // The same without the memo.
  template <typename Matches>
  std::optional<CellPos> ScanBetween(IndexPlace from, IndexPlace to, std::size_t kind, std::uint64_t need,
                                     const Matches& matches) const;
  // The cell's search text of `kind`, kept or made by `textOf`.
  template <typename TextOf>
  SearchTexts::Text SearchTextOf(SearchTexts::Kind kind, CellPos pos, const IndexedCell& cell, const TextOf& textOf);
  // The index of the texts of `kind`, made at its first use and brought up
  // to date with the cells changed since; a cell whose signature came with
  // its bytes is indexed from them, without its text being made or kept.
  template <typename TextOf, typename SignatureOf>
  TrigramIndex& TrigramsOf(SearchTexts::Kind kind, const TextOf& textOf, const SignatureOf& signatureOf);
  void NoteTextIsBytes(SearchTexts::Slot slot, std::size_t kind) {
    if (slot >= textIsBytes_.size()) textIsBytes_.resize(std::max<std::size_t>(slot + 1, compact_.size()), 0);
    textIsBytes_[slot] |= static_cast<std::uint8_t>(1u << kind);
  }
  bool TextIsBytes(SearchTexts::Slot slot, std::size_t kind) const {
    return slot < textIsBytes_.size() && (textIsBytes_[slot] & (1u << kind)) != 0 && compact_[slot].HoldsCompactly();
  }
  // How many searches the sheet waits for before it makes the index of the
  // texts of `kind`.
  std::size_t SearchesBeforeIndex(SearchTexts::Kind kind);
  // The first of `cells` after `after`, wrapping to the top, that
  // `matches`; `after` itself comes last.
  template <typename Matches>
  std::optional<CellPos> FindAmong(TrigramIndex::Cells cells, CellPos after, std::size_t kind,
                                   const Matches& matches) const;
  void IndexCells(std::size_t sharedStrings, std::string_view rows);
  // The row's number, checked against the one before.
  int RowNumber(pugi::xml_node row, int previous);
  // The row's cells checked and indexed; when `compactable`, the row is
  // marked compact and its cells' compact forms kept if all of them have
  // one, from the same read of each cell.
  IndexedRow IndexRow(pugi::xml_node row, int number, std::size_t sharedStrings, bool compactable);
  // Forgets the compact forms a row's cells were given, with their texts
  // from `valuesBefore` on.
  void DropCompactCells(const IndexedRow& row, std::size_t valuesBefore);
  // Reads the rows of a piece of the rows' text into the part's sheetData.
  void IndexRowsOf(const pugi::xml_document& piece, pugi::xml_node data, int& previous, std::size_t sharedStrings);
  // A row of a piece, as compact cells when IndexRow found that all of
  // them can be, else as a copy of its element.
  void AdoptRow(IndexedRow row, pugi::xml_node data);
  // What reading rows from the text keeps from row to row.
  struct PlainRowsScratch {
    PlainRow row;
    std::vector<std::pair<int, CompactCell>> cells;  // by column, once checked
    std::string text;
  };
  // The row read from the text, indexed and adopted as IndexRow and
  // AdoptRow would the same row parsed; false, with nothing changed, when
  // a check fails or a cell cannot be compact: the row is then parsed,
  // which tells what is wrong with it.
  bool AdoptPlainRow(PlainRowsScratch& scratch, pugi::xml_node data, int& previous, std::size_t sharedStrings);
  // The row's number, when it states one after `previous` and its format
  // exists.
  std::optional<int> PlainRowNumber(const PlainRow& row, int previous) const;
  // The row's cells into `scratch.cells`, when each of them passes the
  // checks and has a compact form; their texts are appended to the values.
  bool CheckPlainCells(PlainRowsScratch& scratch, int number, std::size_t sharedStrings);
  bool HasContent(const IndexedCell& cell) const {
    return cell.node ? HasContent(cell.node) : compact_[cell.slot].HasContent();
  }
  SearchTexts::Slot NewSlot();
  // Makes the elements of a row's compact cells.
  void ExpandRow(IndexedRow& row);
  // Appends the row's text to `text`.
  void WriteCompactRow(const IndexedRow& row, std::string& text) const;
  // `holder()` names what has the format, in the message only.
  template <typename Holder>
  void CheckStyleIndex(const pugi::xml_attribute& style, const Holder& holder) const;
  void CheckColumnStyles() const;
  // `value`: the value element of a cell of a shared string.
  void CheckStringIndex(CellPos pos, const pugi::xml_node& value, std::size_t sharedStrings) const;
  void NoteFormula(CellPos pos, const pugi::xml_node& formula);
  void IndexArrayMembers();
  template <typename Visit>
  void ForEachCellIn(const CellArea& area, Visit visit) const;
  pugi::xml_node SheetData();
  IndexedRow& RequireRow(int number);
  std::optional<std::string> StyleForNewCell(const IndexedRow& row, int column) const;

  pugi::xml_node root_;
  NamespaceScope cellScope_;
  std::string part_;
  std::u16string name_;
  bool hidden_;
  // The application never protects or unprotects a sheet.
  bool protectContents_ = false;
  std::vector<IndexedRow> rows_;
  // The row and cell the last lookup found: a cell is asked for several
  // times in a row, and the cells of one row one after another.  Rows, and
  // the cells of a row, are unique and sorted, so a hint that names the one
  // asked for is right whatever was inserted since.
  mutable std::size_t rowHint_ = 0;
  mutable std::size_t cellHint_ = 0;
  // By slot: the cells held compactly, and the texts of their values.
  std::vector<CompactCell> compact_;
  std::string compactValues_;
  std::map<int, SharedFormula> sharedFormulas_;
  // Array formulas of more than one cell by their first cell, and the cells
  // of the sheet inside them (a one-cell array formula is the cell's own
  // formula and needs no tracking).
  std::map<CellPos, ArrayFormula> arrayFormulas_;
  std::map<CellPos, CellPos> arrayMembers_;
  std::vector<pugi::xml_node> hyperlinks_;
  SearchTexts searchTexts_;
  // By row of rows_, once a search walked the sheet.
  mutable RowUnions rowUnions_;
  SearchMemo searchMemo_;
  // By kind of search text: the index once a search made it, and the cells
  // changed since it was brought up to date.
  std::array<std::optional<TrigramIndex>, 2> trigrams_;
  std::array<std::vector<CellPos>, 2> trigramsStale_;
  std::size_t searchesBegun_ = 0;
  std::array<std::optional<std::size_t>, 2> searchesBeforeIndex_;  // by kind, once weighed
  // By slot, a bit by kind: the cell's search text is its compact bytes as
  // they are, as `signatureOf` said when the search signed it, until the
  // cell changes.  The index reads the bytes then without asking again.
  std::vector<std::uint8_t> textIsBytes_;
  // By kind: the units of the texts whose signatures the search had
  // without keeping the texts, which weigh as much as kept ones.
  std::array<std::size_t, 2> unitsSigned_{};
  SheetView view_;
  std::size_t cellFormats_ = 1;  // the workbook's, which every format index stays below
  bool hasFormulas_ = false;
  bool contentChanged_ = false;
  bool cellsAdded_ = false;
};

template <typename Matches>
std::optional<CellPos> Worksheet::ScanBetween(IndexPlace from, IndexPlace to, std::size_t kind, std::uint64_t need,
                                              const Matches& matches) const {
  rowUnions_.Require(kind, rows_.size());
  const std::size_t rows = std::min(to.row + 1, rows_.size());
  for (std::size_t r = rowUnions_.NextHolding(kind, from.row, rows, need); r < rows;
       r = rowUnions_.NextHolding(kind, r + 1, rows, need)) {
    const IndexedRow& row = rows_[r];
    const std::size_t end = r == to.row ? std::min(to.cell, row.cells.size()) : row.cells.size();
    const auto cellMatches = [&](std::size_t c, std::uint64_t& known) {
      return matches(CellPos{row.row, row.cells[c].column}, row.cells[c], known);
    };
    const std::size_t c = row.signatures.FirstMatch(kind, r == from.row ? from.cell : 0, end, need, cellMatches);
    // The texts just read may have lowered signatures of the row, and a
    // union raised by a change may be lowered by the cells' known ones.
    if (row.signatures.TakeLowered(kind) || rowUnions_.Of(kind, r) == RowSignatures::kUnknown) {
      rowUnions_.Learn(kind, r, row.signatures.Union(kind));
    }
    if (c < end) return CellPos{row.row, row.cells[c].column};
  }
  return std::nullopt;
}

template <typename Matches>
std::optional<CellPos> Worksheet::FindBetween(IndexPlace from, IndexPlace to, std::size_t kind, std::uint64_t need,
                                              const Matches& matches) const {
  IndexPlace at = from;
  while (Before(at, to)) {
    const std::optional<CellPos> pos = PositionAt(at);
    if (!pos) break;
    const std::optional<SearchMemo::Run> run = searchMemo_.RunFrom(*pos);
    IndexPlace stop = to;
    if (run) {
      const IndexPlace runStart = PlaceFrom(run->first);
      if (Before(runStart, stop)) stop = runStart;
    }
    if (Before(at, stop)) {
      if (const auto found = ScanBetween(at, stop, kind, need, matches)) return found;
    }
    if (!run) break;
    at = PlaceFrom(run->end);
  }
  return std::nullopt;
}

template <typename TextOf>
SearchTexts::Text Worksheet::SearchTextOf(SearchTexts::Kind kind, CellPos pos, const IndexedCell& cell,
                                          const TextOf& textOf) {
  return searchTexts_.Get(kind, cell.slot, [&](std::u16string& out) {
    if (!HasContent(cell)) return false;
    textOf(pos, cell.node, cell.slot, out);
    return true;
  });
}

template <typename TextOf, typename SignatureOf>
TrigramIndex& Worksheet::TrigramsOf(SearchTexts::Kind kind, const TextOf& textOf, const SignatureOf& signatureOf) {
  const std::size_t k = static_cast<std::size_t>(kind);
  std::optional<TrigramIndex>& index = trigrams_[k];
  std::vector<CellPos>& stale = trigramsStale_[k];
  const auto add = [&](CellPos pos, const IndexedRow& row, std::size_t c) {
    const IndexedCell& cell = row.cells[c];
    if (!cell.node && TextIsBytes(cell.slot, k)) {
      index->Add(pos, CompactText(compact_[cell.slot]));
    } else if (const std::optional<SignedText> signedText = signatureOf(pos, cell.node, cell.slot);
        signedText && signedText->ascii.size() == signedText->units) {
      // Kept as the search keeps what it learns of a cell: the cells the
      // index lists are then tested without their signature being read again.
      std::uint64_t& known = row.signatures.Of(k, c);
      if (known == RowSignatures::kUnknown) known = signedText->signature;
      index->Add(pos, signedText->ascii);
    } else if (const SearchTexts::Text text = SearchTextOf(kind, pos, cell, textOf)) index->Add(pos, *text);
  };
  if (!index) {
    std::size_t cells = 0;
    for (const IndexedRow& row : rows_) cells += row.cells.size();
    index.emplace(cells);
    for (const IndexedRow& row : rows_) {
      for (std::size_t c = 0; c < row.cells.size(); ++c) add(CellPos{row.row, row.cells[c].column}, row, c);
    }
  } else {
    for (const CellPos pos : stale) {
      if (const auto cell = IndexedCellAt(pos)) add(pos, *cell->row, cell->cell);
    }
  }
  stale.clear();
  return *index;
}

template <typename Matches>
std::optional<CellPos> Worksheet::FindAmong(TrigramIndex::Cells cells, CellPos after, std::size_t kind,
                                            const Matches& matches) const {
  const auto tests = [&](TrigramIndex::Key key) {
    const CellPos pos = TrigramIndex::PosOf(key);
    const auto cell = IndexedCellAt(pos);
    return cell && matches(pos, cell->row->cells[cell->cell], cell->row->signatures.Of(kind, cell->cell));
  };
  const auto next = std::lower_bound(cells.begin(), cells.end(), TrigramIndex::KeyOf(SearchMemo::After(after)));
  if (const auto found = std::find_if(next, cells.end(), tests); found != cells.end()) {
    return TrigramIndex::PosOf(*found);
  }
  if (const auto found = std::find_if(cells.begin(), next, tests); found != next) return TrigramIndex::PosOf(*found);
  return std::nullopt;
}

template <typename TextOf, typename SignatureOf, typename Matches>
std::optional<CellPos> Worksheet::FindFrom(CellPos after, const SearchMemo::Identity& search, const TextOf& textOf,
                                           const SignatureOf& signatureOf, std::uint64_t signature,
                                           const std::vector<std::u16string>& upperRuns, const Matches& matches) {
  const SearchTexts::Kind kind = search.kind;
  const std::size_t k = static_cast<std::size_t>(kind);
  const auto textMatches = [&](CellPos pos, const IndexedCell& cell, std::uint64_t& known) {
    // A signature known already turns the cell down without its text.
    if ((known & signature) != signature) return false;
    if (known == RowSignatures::kUnknown) {
      if (const std::optional<SignedText> signedText = signatureOf(pos, cell.node, cell.slot)) {
        known = signedText->signature;
        unitsSigned_[k] += signedText->units;
        if (signedText->ascii.size() == signedText->units) NoteTextIsBytes(cell.slot, k);
        if ((known & signature) != signature) return false;
      }
    }
    const SearchTexts::Text text = SearchTextOf(kind, pos, cell, textOf);
    if (!text) {
      known = 0;
      return false;
    }
    if (known == RowSignatures::kUnknown) known = UnitSignature(*text);
    return (known & signature) == signature && matches(*text);
  };
  if (TrigramIndex::Narrows(upperRuns) && (trigrams_[k] || searchesBegun_ >= SearchesBeforeIndex(kind))) {
    return FindAmong(TrigramsOf(kind, textOf, signatureOf).Candidates(upperRuns), after, k, textMatches);
  }
  if (searchMemo_.Begin(search)) ++searchesBegun_;
  // The cells after `after` to the end, then from the top to `after`
  // itself; what was passed over does not match.
  const CellPos nextPos = SearchMemo::After(after);
  const IndexPlace next = PlaceFrom(nextPos);
  if (const auto found = FindBetween(next, IndexPlace{rows_.size(), 0}, k, signature, textMatches)) {
    searchMemo_.MarkClear(nextPos, *found);
    return found;
  }
  searchMemo_.MarkClear(nextPos, SearchMemo::kEnd);
  const auto found = FindBetween(IndexPlace{0, 0}, next, k, signature, textMatches);
  searchMemo_.MarkClear(SearchMemo::kFirst, found ? *found : nextPos);
  return found;
}

}  // namespace sheet
