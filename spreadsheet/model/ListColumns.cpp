#include "ListColumns.h"

#include <unordered_set>

#include "StringEscapes.h"
#include "package/XmlNodes.h"
#include "text/UpperCase.h"

namespace sheet {

namespace {

std::u16string Number(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string Upper(std::u16string text) {
  const char16_t* upper = UpperCaseTable();
  for (char16_t& unit : text) unit = upper[unit];
  return text;
}

}  // namespace

bool NameColumnsAfterHeaders(pugi::xml_node list, const std::function<std::u16string(CellPos)>& headerText) {
  if (!Is(list, "table") || list.attribute("headerRowCount").as_int(1) == 0) return false;
  const auto area = ParseArea(list.attribute("ref").value());
  if (!area) return false;
  std::unordered_set<std::u16string> taken;  // upper-cased; a list can have thousands of columns
  bool changed = false;
  int offset = 0;
  for (pugi::xml_node column = Child(Child(list, "tableColumns"), "tableColumn");
       column && area->first.column + offset <= area->last.column;
       column = NextSibling(column, "tableColumn"), ++offset) {
    std::u16string base = headerText(CellPos{area->first.row, area->first.column + offset});
    if (base.empty()) base = u"Column" + Number(offset + 1);
    std::u16string name = base;
    for (int suffix = 2; taken.contains(Upper(name)); ++suffix) name = base + Number(suffix);
    taken.insert(Upper(name));
    const std::string stored = ToXmlText(name);
    pugi::xml_attribute attribute = column.attribute("name");
    if (attribute && stored == attribute.value()) continue;
    if (!attribute) attribute = column.append_attribute("name");
    attribute.set_value(stored.c_str());
    changed = true;
  }
  return changed;
}

}  // namespace sheet
