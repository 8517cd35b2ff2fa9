#include "PackageFuzz.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "automation/AutomationError.h"
#include "automation/ComInit.h"
#include "automation/Variant.h"
#include "server/ClassFactory.h"
#include "server/ClassIds.h"

namespace fuzz {

namespace {

using ole::Variant;

// A run visits no more than this of a sheet, so that an input with
// thousands of matching cells costs what a small one does.
constexpr int kMaxCellsPerSheet = 64;
constexpr int kMaxSheets = 8;

Variant I(std::int32_t value) { return Variant(value); }

Variant NewApplication() {
  ole::DispatchPtr application;
  if (sheet::CreateClassObject(sheet::kApplicationClassId, application) != ole::S_OK) std::abort();
  return Variant(application);
}

// What a cell shows, as far as the automation members read it; a member
// that fails reads as its error.
struct CellFacts {
  std::string text;
  std::string formula;
  std::string format;  // font and fill

  std::string Summary() const { return "text=" + text + " formula=" + formula + " " + format; }
};

CellFacts Describe(const Variant& cell) {
  const auto read = [](const auto& member) -> std::string {
    try {
      return member();
    } catch (const ole::AutomationError& error) {
      return std::string("error ") + error.what();
    }
  };
  CellFacts facts;
  facts.text = read([&] { return cell.Get("Text").ToAnsi(); });
  facts.formula = read([&] { return cell.Get("Formula").ToAnsi(); });
  const Variant font = cell.Get("Font");
  const auto add = [&](const char* name, const auto& member) {
    facts.format += std::string(name) + "=" + read(member) + " ";
  };
  add("bold", [&] { return font.Get("Bold").ToAnsi(); });
  add("size", [&] { return font.Get("Size").ToAnsi(); });
  add("name", [&] { return font.Get("Name").ToAnsi(); });
  add("colour", [&] { return font.Get("Color").ToAnsi(); });
  add("fill", [&] { return cell.Get("Interior").Get("Color").ToAnsi(); });
  return facts;
}

// The change a run makes of a text ("e" becomes "E!"), of the cell's
// text or of a formula as read; `starts` receives where each change begins
// (from 1).
template <typename Char>
std::basic_string<Char> Changed(std::basic_string_view<Char> text, std::vector<std::int32_t>* starts = nullptr) {
  std::basic_string<Char> changed;
  for (Char unit : text) {
    if (unit == Char('e')) {
      if (starts) starts->push_back(static_cast<std::int32_t>(changed.size()) + 1);
      changed.push_back(Char('E'));
      changed.push_back(Char('!'));
    } else {
      changed.push_back(unit);
    }
  }
  return changed;
}

// Whether `after` is `before` with some of its bracketed names (a list's
// column, "[Old Name]") changed as the run changes texts: a header cell the
// run wrote renames its column, and the references to the column with it.
bool SameButRenamedColumns(std::string_view before, std::string_view after) {
  if (before == after) return true;
  const std::size_t open = before.find('[');
  if (open == std::string_view::npos) return false;
  const std::size_t close = before.find(']', open);
  if (close == std::string_view::npos || after.substr(0, open + 1) != before.substr(0, open + 1)) return false;
  const std::string_view name = before.substr(open + 1, close - open - 1);
  if (name.find('[') != std::string_view::npos) {
    // An outer bracket ("[[#This Row],[Name]]"): the names are further in.
    return SameButRenamedColumns(before.substr(open + 1), after.substr(open + 1));
  }
  const std::string changed = Changed(name);
  const std::string_view rest = after.substr(open + 1);
  for (const std::string_view candidate : {name, std::string_view(changed)}) {
    if (rest.starts_with(candidate) &&
        SameButRenamedColumns(before.substr(close), rest.substr(candidate.size()))) {
      return true;
    }
  }
  return false;
}

// A cell the run did not write reads as before, but for what the run's
// writes change by design: a formula's text result is dropped (the next
// application that opens the file calculates it; a cached text may repeat
// one the run replaced), and references to a renamed list column follow it.
bool ReadsAsBefore(const CellFacts& before, const CellFacts& after) {
  const bool formula = before.formula.starts_with('=');
  if (before.format != after.format || !SameButRenamedColumns(before.formula, after.formula)) return false;
  return after.text == before.text || (formula && after.text.empty());
}

using CellKey = std::pair<int, std::pair<int, int>>;  // sheet, row, column

struct Sheets {
  Variant workbook;
  int count = 0;
  Variant Sheet(int index) const { return workbook.Get("Worksheets").Get("Item", {I(index)}); }
};

// The cells a search for "e" proposes on every sheet, in the engine's way:
// from A1 by rows, stopping when the search comes back.
std::vector<CellKey> Candidates(const Sheets& book) {
  std::vector<CellKey> found;
  for (int s = 1; s <= book.count; ++s) {
    try {
      const Variant cells = book.Sheet(s).Get("Cells");
      int row = 1;
      int column = 1;
      for (int visited = 0; visited < kMaxCellsPerSheet; ++visited) {
        const Variant next = cells.Call("Find", {Variant(u"e"), cells.Get("Item", {I(row), I(column)}), I(-4163),
                                                 I(2), I(1), I(1), Variant(false), Variant(false)});
        if (!next.IsDispatch()) break;
        const int r = next.Get("Row").ToInt32();
        const int c = next.Get("Column").ToInt32();
        found.push_back({s, {r, c}});
        if ((r == 1 && c == 1) || r < row || (r == row && c <= column)) break;
        row = r;
        column = c;
      }
    } catch (const ole::AutomationError&) {
      // The search of this sheet ends, as in a replace run.
    }
  }
  return found;
}

// "e" becomes "E!" in the cell's text, and the new text takes a font and
// a fill at each place, with every call the replace step makes.
void ChangeCell(const Variant& cell) {
  const std::u16string text = cell.Get("Value").ToString();
  std::vector<std::int32_t> starts;
  const std::u16string changed = Changed(std::u16string_view(text), &starts);
  if (starts.empty()) return;
  cell.Put("FormulaR1C1", Variant(changed));
  for (std::int32_t start : starts) {
    const Variant font = cell.Call("Characters", {I(start), I(2)}).Get("Font");
    font.Put("Bold", Variant(true));
    font.Put("Color", I(255));
    font.Put("Size", Variant(13.0));
    font.Put("Name", Variant(u"Courier New"));
    font.Put("UnderLine", I(2));
    font.Put("Italic", Variant(true));
    cell.Get("Interior").Put("Color", I(65535));
  }
}

void ChangeHyperlinks(const Sheets& book) {
  for (int s = 1; s <= book.count; ++s) {
    try {
      const Variant links = book.Sheet(s).Get("HyperLinks");
      const int count = std::min(links.Get("Count").ToInt32(), kMaxCellsPerSheet);
      for (int k = 1; k <= count; ++k) {
        const Variant link = links.Get("Item", {I(k)});
        const std::u16string address = link.Get("Address").ToString();
        if (address.find(u'e') != std::u16string::npos) link.Put("Address", Variant(address + u"#E"));
      }
    } catch (const ole::AutomationError&) {
    }
  }
}

std::map<CellKey, CellFacts> DescribeAll(const Sheets& book, const std::set<CellKey>& cells) {
  std::map<CellKey, CellFacts> facts;
  for (const CellKey& key : cells) {
    try {
      facts[key] = Describe(book.Sheet(key.first).Get("Cells").Get("Item", {I(key.second.first), I(key.second.second)}));
    } catch (const ole::AutomationError& error) {
      facts[key] = CellFacts{std::string("unreachable: ") + error.what(), {}, {}};
    }
  }
  return facts;
}

// The cells worth comparing: the candidates and their neighbours.
std::set<CellKey> Around(const std::vector<CellKey>& candidates) {
  std::set<CellKey> cells;
  for (const auto& [sheetIndex, pos] : candidates) {
    for (int dr = 0; dr <= 1; ++dr) {
      for (int dc = 0; dc <= 1; ++dc) cells.insert({sheetIndex, {pos.first + dr, pos.second + dc}});
    }
  }
  for (int s = 1; s <= kMaxSheets; ++s) cells.insert({s, {1, 1}});
  return cells;
}

}  // namespace

RunResult RunPackage(std::string_view bytes, const std::filesystem::path& folder) {
  static const ole::ComScope automation;
  const std::string input = (folder / "input.xlsx").string();
  const std::string output = (folder / "output.xlsx").string();
  WriteFile(input, bytes);
  std::error_code ignored;
  std::filesystem::remove(output, ignored);

  const Variant application = NewApplication();
  Sheets book;
  try {
    book.workbook = application.Get("Workbooks").Call("Add", {Variant::FromAnsi(input)});
    book.count = std::min(book.workbook.Get("Worksheets").Get("Count").ToInt32(), kMaxSheets);
  } catch (const ole::AutomationError&) {
    application.Call("Quit");
    return {};
  }

  const std::vector<CellKey> candidates = Candidates(book);
  std::set<CellKey> compared = Around(candidates);
  const std::map<CellKey, CellFacts> before = DescribeAll(book, compared);
  std::set<CellKey> written;
  for (const CellKey& key : candidates) {
    try {
      ChangeCell(book.Sheet(key.first).Get("Cells").Get("Item", {I(key.second.first), I(key.second.second)}));
    } catch (const ole::AutomationError&) {
      // A cell the application refuses to change may have changed in part.
    }
    written.insert(key);
  }
  ChangeHyperlinks(book);
  try {
    book.workbook.Call("SaveCopyAs", {Variant::FromAnsi(output)});
  } catch (const ole::AutomationError&) {
    application.Call("Quit");
    return {true, std::nullopt};  // a save may refuse; the file it names stays as it was
  }

  Sheets again;
  try {
    again.workbook = application.Get("Workbooks").Call("Add", {Variant::FromAnsi(output)});
    again.count = again.workbook.Get("Worksheets").Get("Count").ToInt32();
  } catch (const ole::AutomationError& error) {
    application.Call("Quit");
    return {true, std::string("the saved workbook does not open again: ") + error.what()};
  }
  std::optional<std::string> problem;
  if (again.count < book.count) problem = "the saved workbook lost worksheets";
  for (const CellKey& key : written) compared.erase(key);
  const std::map<CellKey, CellFacts> after = DescribeAll(again, compared);
  for (const auto& [key, facts] : before) {
    if (!compared.count(key) || problem) continue;
    const auto found = after.find(key);
    if (found != after.end() && !ReadsAsBefore(facts, found->second)) {
      problem = "the cell (" + std::to_string(key.second.first) + ", " + std::to_string(key.second.second) +
                ") of sheet " + std::to_string(key.first) + " read \"" + facts.Summary() + "\" and reads \"" +
                found->second.Summary() + "\" after the save";
    }
  }
  application.Call("Quit");
  return {true, problem};
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
