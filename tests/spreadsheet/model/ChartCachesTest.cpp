// A chart's copies of its cells' texts follow the cells; references the
// application cannot place (another workbook's, a union, a sheet it does not
// know) keep the copies the file has.
#include "model/ChartCaches.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include <pugixml.hpp>

namespace sheet {
namespace {

// Cells of two sheets, "Data" and "My 'Q' Sheet"; any other sheet is unknown.
std::optional<std::u16string> TextOf(std::u16string_view sheet, CellPos pos) {
  static const std::map<std::pair<std::u16string, std::pair<int, int>>, std::u16string> cells{
      {{u"DATA", {2, 1}}, u"new A2"},   {{u"DATA", {3, 1}}, u"new A3"},  {{u"DATA", {1, 2}}, u"new B1"},
      {{u"DATA", {1, 3}}, u"new C1"},   {{u"DATA", {2, 2}}, u"new B2"},  {{u"DATA", {3, 2}}, u"new B3"},
      {{u"DATA", {2, 3}}, u"new C2"},   {{u"DATA", {3, 3}}, u"new C3"},  {{u"MY 'Q' SHEET", {1, 1}}, u"quoted"}};
  std::u16string upper(sheet);
  for (char16_t& ch : upper) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  }
  if (upper != u"DATA" && upper != u"MY 'Q' SHEET") return std::nullopt;
  const auto cell = cells.find({upper, {pos.row, pos.column}});
  return cell == cells.end() ? std::u16string() : cell->second;
}

struct Refresh {
  bool changed = false;
  std::string values;  // the points' texts, "|" between them
};

Refresh RefreshOne(const std::string& formula, const std::string& points) {
  const std::string xml = R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
                          "<c:chart><c:ser><c:cat><c:strRef><c:f>" +
                          formula + "</c:f><c:strCache>" + points +
                          "</c:strCache></c:strRef></c:cat></c:ser></c:chart></c:chartSpace>";
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str()));
  Refresh result;
  result.changed = RefreshChartTexts(document.document_element(), TextOf);
  for (const pugi::xpath_node& value : document.select_nodes("//c:pt/c:v")) {
    if (!result.values.empty()) result.values += "|";
    result.values += value.node().child_value();
  }
  return result;
}

std::string Points(std::initializer_list<std::pair<int, const char*>> points) {
  std::string xml;
  for (const auto& [index, text] : points) {
    xml += "<c:pt idx=\"" + std::to_string(index) + "\"><c:v>" + text + "</c:v></c:pt>";
  }
  return xml;
}

TEST(ChartCachesTest, CopiesFollowTheCellsTheyWereTakenFrom) {
  struct Case {
    const char* formula;
    std::string points;
    bool changed;
    const char* values;
  };
  const Case cases[] = {
      {"Data!$A$2:$A$3", Points({{0, "old"}, {1, "old"}}), true, "new A2|new A3"},
      {"data!$B$1:$C$1", Points({{0, "old"}, {1, "old"}}), true, "new B1|new C1"},
      {"Data!$A$2", Points({{0, "old"}}), true, "new A2"},
      // A point may be missing (an empty cell when the chart was saved).
      {"Data!$A$2:$A$3", Points({{1, "old"}}), true, "new A3"},
      {"Data!$A$3:$A$2", Points({{0, "old"}}), true, "new A2"},
      {"'My ''Q'' Sheet'!$A$1", Points({{0, "old"}}), true, "quoted"},
      {"Data!$A$2:$A$3", Points({{0, "new A2"}, {1, "new A3"}}), false, "new A2|new A3"},
      // A cell that has no text now leaves its point empty.
      {"Data!$A$4", Points({{0, "old"}}), true, ""},
      // An index past the range is no cell of it.
      {"Data!$A$2", Points({{0, "old"}, {5, "far"}}), true, "new A2|far"},
      {"Elsewhere!$A$2", Points({{0, "old"}}), false, "old"},
      {"[1]Data!$A$2", Points({{0, "old"}}), false, "old"},
      {"(Data!$A$2,Data!$A$3)", Points({{0, "old"}, {1, "old"}}), false, "old|old"},
      {"Data!$A$2:$C$3", Points({{0, "old"}}), false, "old"},
      {"Data!Names", Points({{0, "old"}}), false, "old"},
      {"'Data!$A$2", Points({{0, "old"}}), false, "old"},
  };
  for (const Case& c : cases) {
    const Refresh result = RefreshOne(c.formula, c.points);
    EXPECT_EQ(result.changed, c.changed) << c.formula;
    EXPECT_EQ(result.values, c.values) << c.formula;
  }
}

// Every text reference of the chart is refreshed (series names, categories,
// more than one series), and numbers are left to their own caches.
TEST(ChartCachesTest, EveryTextReferenceOfTheChartIsRefreshed) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>)"
      "<c:ser><c:tx><c:strRef><c:f>Data!$B$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>x</c:v></c:pt></c:strCache>"
      "</c:strRef></c:tx><c:val><c:numRef><c:f>Data!$A$2</c:f><c:numCache><c:pt idx=\"0\"><c:v>7</c:v></c:pt>"
      "</c:numCache></c:numRef></c:val></c:ser>"
      "<c:ser><c:tx><c:strRef><c:f>Data!$C$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>y</c:v></c:pt></c:strCache>"
      "</c:strRef></c:tx></c:ser></c:plotArea></c:chart></c:chartSpace>"));
  EXPECT_TRUE(RefreshChartTexts(document.document_element(), TextOf));
  std::string values;
  for (const pugi::xpath_node& value : document.select_nodes("//c:v")) values += value.node().child_value() + std::string(";");
  EXPECT_EQ(values, "new B1;7;new C1;");
}

std::string Levels(int points, std::initializer_list<std::string> levels) {
  std::string xml = "<c:ptCount val=\"" + std::to_string(points) + "\"/>";
  for (const std::string& level : levels) xml += "<c:lvl>" + level + "</c:lvl>";
  return xml;
}

// Categories of several levels: the first level is the column (or row)
// nearest the values; the outer levels have points where their groups
// begin.  Data labels taken from cells are copies too (an element of
// Excel 2013's extensions, c15, whose points are the chart's own).
TEST(ChartCachesTest, LevelsAndDataLabelsFollowTheirCells) {
  struct Case {
    const char* prefix;
    const char* element;
    const char* cache;
    const char* formula;
    std::string content;
    bool changed;
    const char* values;
  };
  const Case cases[] = {
      {"c", "multiLvlStrRef", "multiLvlStrCache", "Data!$A$1:$B$3",
       Levels(3, {Points({{0, "x"}, {1, "x"}, {2, "x"}}), Points({{1, "y"}})}), true, "new B1|new B2|new B3|new A2"},
      {"c", "multiLvlStrRef", "multiLvlStrCache", "Data!$A$1:$C$2",
       Levels(3, {Points({{0, "x"}, {1, "x"}, {2, "x"}}), Points({{1, "y"}})}), true, "new A2|new B2|new C2|new B1"},
      // Square, the area could run either way; nor do counts that fit
      // neither way say which cells the points are.
      {"c", "multiLvlStrRef", "multiLvlStrCache", "Data!$B$1:$C$2",
       Levels(2, {Points({{0, "x"}, {1, "x"}}), Points({{0, "y"}})}), false, "x|x|y"},
      {"c", "multiLvlStrRef", "multiLvlStrCache", "Data!$A$2:$C$3",
       Levels(2, {Points({{0, "x"}, {1, "x"}}), Points({{0, "y"}})}), false, "x|x|y"},
      {"c", "multiLvlStrRef", "multiLvlStrCache", "Other!$A$2:$B$3", Levels(2, {Points({{0, "x"}})}), false, "x"},
      {"c15", "datalabelsRange", "dlblRangeCache", "Data!$B$2:$B$3", "<c:ptCount val=\"2\"/>" + Points({{0, "x"}, {1, "x"}}),
       true, "new B2|new B3"},
  };
  for (const Case& c : cases) {
    const std::string p = std::string(c.prefix) + ":";
    const std::string xml =
        R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
        R"(xmlns:c15="http://schemas.microsoft.com/office/drawing/2012/chart"><c:chart><c:ser><c:extLst><c:ext>)"
        "<" + p + c.element + "><" + p + "f>" + c.formula + "</" + p + "f><" + p + c.cache + ">" + c.content +
        "</" + p + c.cache + "></" + p + c.element + "></c:ext></c:extLst></c:ser></c:chart></c:chartSpace>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
    EXPECT_EQ(RefreshChartTexts(document.document_element(), TextOf), c.changed) << c.formula;
    std::string values;
    for (const pugi::xpath_node& value : document.select_nodes("//c:v")) {
      values += (values.empty() ? "" : "|") + std::string(value.node().child_value());
    }
    EXPECT_EQ(values, c.values) << c.formula;
  }
}

// Charts are read by namespace: a writer may give the chart namespace any
// prefix (or none), and an element of another namespace that bears the
// same local name is no reference of the chart's.
TEST(ChartCachesTest, ReferencesAreKnownByNamespaceNotPrefix) {
  struct Case {
    const char* xml;
    bool changed;
    const char* values;
  };
  const Case cases[] = {
      {R"(<chartSpace xmlns="http://schemas.openxmlformats.org/drawingml/2006/chart"><chart><ser><tx><strRef>)"
       R"(<f>Data!$B$1</f><strCache><pt idx="0"><v>old</v></pt></strCache></strRef></tx></ser></chart></chartSpace>)",
       true, "new B1"},
      {R"(<k:chartSpace xmlns:k="http://purl.oclc.org/ooxml/drawingml/chart"><k:chart><k:ser><k:tx><k:strRef>)"
       R"(<k:f>Data!$B$1</k:f><k:strCache><k:pt idx="0"><k:v>old</k:v></k:pt></k:strCache></k:strRef></k:tx>)"
       R"(</k:ser></k:chart></k:chartSpace>)",
       true, "new B1"},
      {R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:o="urn:example:other">)"
       R"(<c:chart><c:ser><c:tx><o:strRef><o:f>Data!$B$1</o:f><o:strCache><c:pt idx="0"><c:v>old</c:v></c:pt>)"
       R"(</o:strCache></o:strRef></c:tx></c:ser></c:chart></c:chartSpace>)",
       false, "old"},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.xml)) << c.xml;
    EXPECT_EQ(RefreshChartTexts(document.document_element(), TextOf), c.changed) << c.xml;
    std::string values;
    for (const pugi::xpath_node& value : document.select_nodes("//*[local-name()='v']")) {
      values += (values.empty() ? "" : "|") + std::string(value.node().child_value());
    }
    EXPECT_EQ(values, c.values) << c.xml;
  }
}

}  // namespace
}  // namespace sheet
