#include "ChartCaches.h"

#include <string>
#include <vector>

#include "package/NamespaceScope.h"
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
  if (!area) return std::nullopt;
  return ChartReference{std::move(name), *area};
}

// The cell of the point with index `index` along the row or column.
CellPos PointCell(const CellArea& area, std::size_t index) {
  const int offset = static_cast<int>(index);
  if (area.first.row == area.last.row) return CellPos{area.first.row, area.first.column + offset};
  return CellPos{area.first.row + offset, area.first.column};
}

// One row or one column: the shape of a single level's references.
bool IsLine(const CellArea& area) { return area.first.row == area.last.row || area.first.column == area.last.column; }

int PointCount(const CellArea& area) {
  return area.first.row == area.last.row ? area.last.column - area.first.column + 1
                                         : area.last.row - area.first.row + 1;
}

// The reference elements that keep a copy of their cells' texts, each
// beside its formula ("f") in its own namespace; the copies' points are
// charts' own elements wherever they stand.
struct CachedReference {
  std::string_view element;
  Namespace ns;
  std::string_view cache;
  bool levels;  // categories of several levels
};

constexpr CachedReference kCachedReferences[] = {
    {"strRef", Namespace::Chart, "strCache", false},
    {"multiLvlStrRef", Namespace::Chart, "multiLvlStrCache", true},
    {"datalabelsRange", Namespace::Chart2012, "dlblRangeCache", false},
};

const CachedReference* CachedReferenceOf(const pugi::xml_node& node, const NamespaceScope& scope) {
  for (const CachedReference& reference : kCachedReferences) {
    if (scope.Is(node, reference.element, reference.ns)) return &reference;
  }
  return nullptr;
}

bool RefreshCache(const ChartReference& reference, pugi::xml_node cache, const CellTextOf& textOf,
                  const NamespaceScope& scope) {
  bool changed = false;
  const int length = PointCount(reference.area);
  for (pugi::xml_node point = scope.Child(cache, "pt", Namespace::Chart); point;
       point = scope.NextSibling(point, "pt", Namespace::Chart)) {
    const unsigned index = point.attribute("idx").as_uint(~0u);
    if (index >= static_cast<unsigned>(length)) continue;
    const std::optional<std::u16string> text = textOf(reference.sheet, PointCell(reference.area, index));
    if (!text) return changed;
    pugi::xml_node value = scope.Child(point, "v", Namespace::Chart);
    if (!value) continue;
    const std::string now = win::Utf16ToUtf8(*text);
    if (now == value.child_value()) continue;
    value.text().set(now.c_str());
    changed = true;
  }
  return changed;
}

// Categories of several levels: each level is a column (or a row) of the
// area, the first level the one nearest the values, so the last column.
// Which way the area runs follows from the counts of levels and points; an
// area that could run either way is left as it is.
bool RefreshLevels(const ChartReference& reference, pugi::xml_node cache, const CellTextOf& textOf,
                   const NamespaceScope& scope) {
  std::vector<pugi::xml_node> levels;
  for (pugi::xml_node level = scope.Child(cache, "lvl", Namespace::Chart); level;
       level = scope.NextSibling(level, "lvl", Namespace::Chart)) {
    levels.push_back(level);
  }
  const CellArea& area = reference.area;
  const auto rows = static_cast<std::size_t>(area.last.row - area.first.row + 1);
  const auto columns = static_cast<std::size_t>(area.last.column - area.first.column + 1);
  const std::size_t points = scope.Child(cache, "ptCount", Namespace::Chart).attribute("val").as_uint(0);
  const bool levelsAreColumns = columns == levels.size() && rows == points;
  const bool levelsAreRows = rows == levels.size() && columns == points;
  if (levelsAreColumns == levelsAreRows) return false;
  bool changed = false;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const int offset = static_cast<int>(level);
    const CellArea line = levelsAreColumns
                              ? CellArea{{area.first.row, area.last.column - offset}, {area.last.row, area.last.column - offset}}
                              : CellArea{{area.last.row - offset, area.first.column}, {area.last.row - offset, area.last.column}};
    changed = RefreshCache(ChartReference{reference.sheet, line}, levels[level], textOf, scope) || changed;
  }
  return changed;
}

}  // namespace

bool RefreshChartTexts(pugi::xml_node chart, const CellTextOf& textOf) {
  const NamespaceScope scope(chart);
  bool changed = false;
  std::vector<pugi::xml_node> pending{chart};
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      // A reference with its copy: a series' texts, categories of several
      // levels, data labels taken from cells (Excel 2013's extension).
      const CachedReference* cached = CachedReferenceOf(child, scope);
      if (!cached) {
        pending.push_back(child);
        continue;
      }
      const auto reference = ReadReference(win::Utf8ToUtf16(scope.Child(child, "f", cached->ns).child_value()));
      const pugi::xml_node cache = scope.Child(child, cached->cache, cached->ns);
      if (!reference || !cache) continue;
      if (cached->levels) {
        changed = RefreshLevels(*reference, cache, textOf, scope) || changed;
      } else if (IsLine(reference->area)) {
        changed = RefreshCache(*reference, cache, textOf, scope) || changed;
      }
    }
  }
  return changed;
}

}  // namespace sheet
