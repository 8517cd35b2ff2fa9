// The lists of a workbook (Excel's tables, a part each): the sheet and the
// area each covers, the name formulas call it by, and its columns, whose
// names Excel requires to be the texts of the list's header cells.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "CellRange.h"

namespace sheet {

class Worksheet;

struct List {
  const Worksheet* sheet = nullptr;
  std::string part;
  pugi::xml_node element;  // the part's <table>
  std::u16string name;     // its display name, what formulas call it
  CellArea area;
  bool hasHeaderRow = true;
  std::vector<pugi::xml_node> columns;  // its <tableColumn>s in order

  std::u16string ColumnName(std::size_t column) const;
  void SetColumnName(std::size_t column, std::u16string_view columnName);
  // The column of that name, compared without regard to case.
  std::optional<std::size_t> ColumnNamed(std::u16string_view columnName) const;
};

// A header cell: the list and its column.
struct ListHeader {
  List* list;
  std::size_t column;
};

class ListIndex {
 public:
  // Reads the list of a table part; a part that is no list, or gives no
  // area, is left out (the application never writes it).
  void Add(const Worksheet& sheet, std::string part, pugi::xml_node table);

  std::vector<List>& All() { return lists_; }
  // The list of that name, without regard to case.
  const List* Named(std::u16string_view name) const;
  // The list whose area holds the cell.
  const List* Holding(const Worksheet& sheet, CellPos pos) const;
  std::optional<ListHeader> HeaderAt(const Worksheet& sheet, CellPos pos);

 private:
  std::vector<List> lists_;
};

}  // namespace sheet
