/*
 * Indexes the lists of a workbook from their table parts and answers lookups by name, by cell and
 * by header cell. Lists stay in the order they were added, and every lookup returns the first
 * match, so among lists that overlap or share a name the earlier one wins. Column names live in
 * the name attributes of the tableColumn elements and are converted from and to XML text on each
 * access.
 */
#include "ListIndex.h"

#include "StringEscapes.h"
#include "package/XmlNodes.h"
#include "system/TextCodec.h"
#include "text/UpperCase.h"

namespace sheet {

std::u16string List::ColumnName(std::size_t column) const {
  return FromXmlText(columns.at(column).attribute("name").value());
}

void List::SetColumnName(std::size_t column, std::u16string_view columnName) {
  pugi::xml_node node = columns.at(column);
  pugi::xml_attribute attribute = node.attribute("name");
  // A tableColumn without a name attribute gets one, so setting always succeeds.
  if (!attribute) attribute = node.append_attribute("name");
  attribute.set_value(ToXmlText(columnName).c_str());
}

std::optional<std::size_t> List::ColumnNamed(std::u16string_view columnName) const {
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (EqualIgnoringCase(ColumnName(column), columnName)) return column;
  }
  return std::nullopt;
}

void ListIndex::Add(const Worksheet& sheet, std::string part, pugi::xml_node table) {
  if (!Is(table, "table")) return;
  // A table whose ref cannot be read as an area is not indexed at all.
  const auto area = ParseArea(table.attribute("ref").value());
  if (!area) return;
  List list;
  list.sheet = &sheet;
  list.part = std::move(part);
  list.element = table;
  const pugi::xml_attribute display = table.attribute("displayName");
  // displayName wins over name; a table with neither gets an empty name.
  list.name = win::Utf8ToUtf16(display ? display.value() : table.attribute("name").value());
  list.area = *area;
  // A missing headerRowCount means 1; only an explicit 0 turns the header row off.
  list.hasHeaderRow = table.attribute("headerRowCount").as_int(1) != 0;
  for (pugi::xml_node column = Child(Child(table, "tableColumns"), "tableColumn"); column;
       column = NextSibling(column, "tableColumn")) {
    list.columns.push_back(column);
  }
  lists_.push_back(std::move(list));
}

const List* ListIndex::Named(std::u16string_view name) const {
  for (const List& list : lists_) {
    if (EqualIgnoringCase(list.name, name)) return &list;
  }
  return nullptr;
}

// The pointers returned here and by Named point into lists_, a vector, so they hold only until the
// next Add.
const List* ListIndex::Holding(const Worksheet& sheet, CellPos pos) const {
  for (const List& list : lists_) {
    if (list.sheet == &sheet && list.area.Contains(pos)) return &list;
  }
  return nullptr;
}

std::optional<ListHeader> ListIndex::HeaderAt(const Worksheet& sheet, CellPos pos) {
  for (List& list : lists_) {
    if (list.sheet != &sheet || !list.hasHeaderRow || pos.row != list.area.first.row ||
        !list.area.Contains(pos)) {
      continue;
    }
    // The column is the offset from the area's first column: an area from column 3 and a cell in
    // column 5 give column 2; one past the recorded columns gives none.
    const auto column = static_cast<std::size_t>(pos.column - list.area.first.column);
    if (column < list.columns.size()) return ListHeader{&list, column};
  }
  return std::nullopt;
}

}  // namespace sheet
