#include "ChartCaches.h"

#include <string>
#include <vector>

#include "package/XmlNodes.h"
#include "system/TextCodec.h"

namespace sheet {

namespace {

struct ChartReference {
  std::u16string sheet;
  CellArea area;
};

// "Sheet1!$A$2:$A$5" or "'My Sheet'!$B$1": one area of one sheet.
std::optional<ChartReference> ReadReference(std::u16string_view formula) {
  const std::size_t bang = formula.rfind(u'!');
  if (bang == std::u16string_view::npos || bang == 0) return std::nullopt;
  std::u16string_view sheet = formula.substr(0, bang);
  std::u16string name;
  if (sheet.front() == u'\'') {
    if (sheet.size() < 2 || sheet.back() != u'\'') return std::nullopt;
    for (std::size_t at = 1; at + 1 < sheet.size(); ++at) {
      name.push_back(sheet[at]);
      if (sheet[at] == u'\'') ++at;
    }
  } else {
    if (sheet.find_first_of(u" ,()'[") != std::u16string_view::npos) return std::nullopt;
    name = sheet;
  }
  const auto area = ParseArea(win::Utf16ToUtf8(formula.substr(bang + 1)));
  if (!area || (area->first.row != area->last.row && area->first.column != area->last.column)) return std::nullopt;
  return ChartReference{std::move(name), *area};
}

// The cell of the point with index `index` along the row or column.
CellPos PointCell(const CellArea& area, std::size_t index) {
  const int offset = static_cast<int>(index);
  if (area.first.row == area.last.row) return CellPos{area.first.row, area.first.column + offset};
  return CellPos{area.first.row + offset, area.first.column};
}

bool RefreshCache(const ChartReference& reference, pugi::xml_node cache, const CellTextOf& textOf) {
  bool changed = false;
  const int length = reference.area.first.row == reference.area.last.row
                         ? reference.area.last.column - reference.area.first.column + 1
                         : reference.area.last.row - reference.area.first.row + 1;
  for (pugi::xml_node point = Child(cache, "pt"); point; point = NextSibling(point, "pt")) {
    const unsigned index = point.attribute("idx").as_uint(~0u);
    if (index >= static_cast<unsigned>(length)) continue;
    const std::optional<std::u16string> text = textOf(reference.sheet, PointCell(reference.area, index));
    if (!text) return changed;
    pugi::xml_node value = Child(point, "v");
    if (!value) continue;
    const std::string now = win::Utf16ToUtf8(*text);
    if (now == value.child_value()) continue;
    value.text().set(now.c_str());
    changed = true;
  }
  return changed;
}

}  // namespace

bool RefreshChartTexts(pugi::xml_node chart, const CellTextOf& textOf) {
  bool changed = false;
  std::vector<pugi::xml_node> pending{chart};
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (!Is(child, "strRef")) {
        pending.push_back(child);
        continue;
      }
      const auto reference = ReadReference(win::Utf8ToUtf16(Child(child, "f").child_value()));
      const pugi::xml_node cache = Child(child, "strCache");
      if (reference && cache) changed = RefreshCache(*reference, cache, textOf) || changed;
    }
  }
  return changed;
}

}  // namespace sheet
